-- One partner per login ID; deleted partners hold none. Telephones may repeat in stored
-- data (the saves refuse a new repeat): a unique index would stop the upgrade of such a
-- database, and the other programs that write partners.
CREATE UNIQUE INDEX ux_member_user_id ON "member" (user_id) WHERE user_id <> '';
CREATE INDEX ix_zipcode_gugun ON "zipcode" (gugun);
CREATE INDEX ix_sale_settlement_member_srl_save_regdate ON "sale_settlement" (member_srl, save_regdate);
CREATE INDEX ix_buy_settlement_member_srl_save_regdate ON "buy_settlement" (member_srl, save_regdate);

INSERT INTO "schema_version" (version) VALUES (5);
