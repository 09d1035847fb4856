-- Goods in/out status: a goods item's delivered lines are found by goods, day and order
-- number, so a day with thousands of lines of one goods item needs no scan per order.
DROP INDEX ix_sale_detail_goods_srl_regdate;
CREATE INDEX ix_sale_detail_goods_srl_regdate_sale_no ON "sale_detail" (goods_srl, regdate, sale_no);

INSERT INTO "schema_version" (version) VALUES (3);
