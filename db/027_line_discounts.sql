-- A PDA line's discount kept on its line (it used to live only in the order's sale_price),
-- so the statement can give each tax class the discounts of its own lines.
ALTER TABLE "sale_detail_tmp" ADD COLUMN discount_price BIGINT NOT NULL DEFAULT 0;
ALTER TABLE "sale_detail" ADD COLUMN discount_price BIGINT NOT NULL DEFAULT 0;

INSERT INTO "schema_version" (version) VALUES (27);
