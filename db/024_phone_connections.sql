-- The phones logged in at the device hub, one row per connection as the hub's
-- "스마트폰 접속" list holds them, so every station shows them (a client station has no hub
-- of its own). Only the hub writes it: it empties the table when it starts and when it
-- stops, and on PostgreSQL says "phones" on the live boards' channel with every change.
CREATE TABLE IF NOT EXISTS "phone_connection" (
    conn_key TEXT NOT NULL DEFAULT '',
    man_hp TEXT NOT NULL DEFAULT '',
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    man_name TEXT NOT NULL DEFAULT '',
    line_srl BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (conn_key)
);

INSERT INTO "schema_version" (version) VALUES (24);
