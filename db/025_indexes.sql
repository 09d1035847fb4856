-- Indexes for the reports of a database with years of history. The day report, the charts
-- and the receivables read the ledgers by the day a row was recorded, whatever the partner;
-- the inbound/outbound status reads purchases by their delivery date. A partner's ledger
-- seeks its first and last row around a day, in the order the rows were recorded.
CREATE INDEX IF NOT EXISTS ix_sale_settlement_save_regdate ON "sale_settlement" (save_regdate);
CREATE INDEX IF NOT EXISTS ix_buy_settlement_save_regdate ON "buy_settlement" (save_regdate);
CREATE INDEX IF NOT EXISTS ix_buy_master_delivery_date ON "buy_master" (delivery_date);
DROP INDEX IF EXISTS ix_sale_settlement_member_srl_save_regdate;
DROP INDEX IF EXISTS ix_buy_settlement_member_srl_save_regdate;
CREATE INDEX IF NOT EXISTS ix_sale_settlement_member_srl_saved ON "sale_settlement" (member_srl, save_regdate, save_regtime, settlement_srl);
CREATE INDEX IF NOT EXISTS ix_buy_settlement_member_srl_saved ON "buy_settlement" (member_srl, save_regdate, save_regtime, settlement_srl);

INSERT INTO "schema_version" (version) VALUES (25);
