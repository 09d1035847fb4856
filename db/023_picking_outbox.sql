-- Texts for the picking system ("STS..."): the office stores each in the transaction that
-- changes the order, and the device hub sends them in order of outbox_srl once a picking
-- connection is open, so a text is neither lost while the hub or the database server
-- restarts nor sent twice. sent_state: 0 waiting, 1 sent, 2 dropped (it waited too long
-- for a picking system to take it).
CREATE TABLE IF NOT EXISTS "picking_outbox" (
    outbox_srl BIGINT NOT NULL DEFAULT 0,
    message TEXT NOT NULL DEFAULT '',
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    sent_state BIGINT NOT NULL DEFAULT 0,
    sent_date TEXT NOT NULL DEFAULT '',
    sent_time TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (outbox_srl)
);
CREATE INDEX IF NOT EXISTS ix_picking_outbox_waiting ON "picking_outbox" (sent_state, outbox_srl);

INSERT INTO "schema_version" (version) VALUES (23);
