"""The `tessar` command: parse or anonymize many logs in parallel, and show one log's facts.

It calls only the module's four functions; run `tessar --help` or `python3 -m tessar_cli --help`.
"""
