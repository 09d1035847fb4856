-- One partner per login ID and per telephone; deleted partners hold neither.
CREATE UNIQUE INDEX ux_member_user_id ON "member" (user_id) WHERE user_id <> '';
CREATE UNIQUE INDEX ux_member_user_tel ON "member" (user_tel) WHERE user_tel <> '';
CREATE INDEX ix_zipcode_gugun ON "zipcode" (gugun);
CREATE INDEX ix_sale_settlement_member_srl_save_regdate ON "sale_settlement" (member_srl, save_regdate);
CREATE INDEX ix_buy_settlement_member_srl_save_regdate ON "buy_settlement" (member_srl, save_regdate);

INSERT INTO "schema_version" (version) VALUES (5);
