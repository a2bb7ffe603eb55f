"""`tessar parse --dask` and `tessar summary --dask`: the same files through a Dask cluster of two
worker processes as from a local run."""

import logging

import pytest

from cli_helpers import run_main
from reallogs import all_real_logs


def test_dask_cluster_writes_the_same_files_as_a_local_run(tmp_path, capsys):
    distributed = pytest.importorskip("distributed", reason="the dask extra is not installed")
    logs = all_real_logs()
    if not logs:
        pytest.skip("real logs not available")
    args = ["parse", *logs, "--skill-damage", "-q"]
    local = run_main(capsys, args + ["-o", tmp_path / "local", "-j", "1"])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster:
        remote = run_main(capsys, args + ["-o", tmp_path / "dask", "--dask", cluster.scheduler_address])
        # The summary's workers hand back fight records instead of writing files.
        summaries = [run_main(capsys, ["summary", *logs, "-q", "-o", tmp_path / name, *extra])
                     for name, extra in (("local.json", ["-j", "1"]),
                                         ("dask.json", ["--dask", cluster.scheduler_address]))]
    assert remote == local and local[0] == 1  # the revision-0 log fails in both, with one line
    files = sorted(p.name for p in (tmp_path / "local").iterdir())
    assert len(files) == len(logs) - 1
    assert sorted(p.name for p in (tmp_path / "dask").iterdir()) == files
    for name in files:
        assert (tmp_path / "dask" / name).read_bytes() == (tmp_path / "local" / name).read_bytes()
    assert summaries[0] == summaries[1] and summaries[0][0] == 1
    assert (tmp_path / "dask.json").read_bytes() == (tmp_path / "local.json").read_bytes()
