"""The records' Python side: which records cover a module's code."""
