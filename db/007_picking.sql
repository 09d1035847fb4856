-- Picking confirmation takes the oldest purchase lots of a goods item that still hold
-- pieces; most lots of a long-sold item are used up, so the index keeps only the open ones.
CREATE INDEX ix_buy_detail_goods_srl_open ON "buy_detail" (goods_srl) WHERE out_quantity > 0;
-- The picking sequence: the next number and the orders behind a confirmed one.
CREATE INDEX ix_sale_master_tmp_delivery_state_delivery_no ON "sale_master_tmp" (delivery_state, delivery_no);

INSERT INTO "schema_version" (version) VALUES (7);
