-- Live boards. On PostgreSQL 021_live_boards.postgresql.sql (run first, in the same
-- transaction) makes every change to an open order or its lines notify the workstations;
-- SQLite serves one PC, whose board hears its own hub directly, and needs nothing.

INSERT INTO "schema_version" (version) VALUES (21);
