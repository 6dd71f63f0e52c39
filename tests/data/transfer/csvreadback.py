# Reads a CSV file with Python's own csv module and prints its rows as JSON, so the tests can
# check that what the export writes is read by an independent reader as intended.
# Arguments: file, Python encoding name, delimiter.
import csv
import json
import sys

path, encoding, delimiter = sys.argv[1], sys.argv[2], sys.argv[3]
with open(path, newline="", encoding=encoding) as f:
    rows = list(csv.reader(f, delimiter=delimiter, strict=True))
json.dump(rows, sys.stdout)
