"""The error server's parts (tools/error-server): the store, the reading of uploads, the
HTTP handler, the analysis of stored dumps, the grouping of reports and what a developer
reads of them (pages, JSON, the --summary text)."""
