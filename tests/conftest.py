import sys
from pathlib import Path

# Tests import the log writer and helpers beside them (builder, reallogs, synthetic).
sys.path.insert(0, str(Path(__file__).resolve().parent))
