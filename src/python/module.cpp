// STUB: the module helper replaces this file.
#define Py_LIMITED_API 0x03090000
#define PY_SSIZE_T_CLEAN
#include <Python.h>

static PyModuleDef_Slot tessar_slots[] = {{0, nullptr}};
static PyModuleDef tessar_module = {PyModuleDef_HEAD_INIT, "tessar", "The `tessar` Python extension module.", 0,
                                    nullptr, tessar_slots, nullptr, nullptr, nullptr};
PyMODINIT_FUNC PyInit_tessar(void) { return PyModuleDef_Init(&tessar_module); }
