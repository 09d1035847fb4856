-- Returns stored at once used to keep their amounts only in sale_price and the line's
-- order columns; the delivered columns, which the status lists read, held 0. Such a
-- return is a completed sale return that never went through picking (delivery_no 0),
-- stored by this program's order entry (order_type 2). Rows other systems wrote into the
-- shared tables ("포스" 0, "Web" 1) keep their columns as those systems wrote them.
UPDATE "sale_detail" SET delivery_quantity = order_quantity, delivery_price = order_price
 WHERE delivery_quantity = 0 AND delivery_price = 0
   AND EXISTS (SELECT 1 FROM "sale_master" m
                WHERE m.regdate = "sale_detail".regdate AND m.sale_no = "sale_detail".sale_no
                  AND m.sale_type = 1 AND m.delivery_state = 3 AND m.delivery_no = 0 AND m.order_type = 2
                  AND m.delivery_price = 0 AND m.sale_price <> 0);
UPDATE "sale_master" SET delivery_price = sale_price
 WHERE sale_type = 1 AND delivery_state = 3 AND delivery_no = 0 AND order_type = 2 AND delivery_price = 0
   AND sale_price <> 0;

INSERT INTO "schema_version" (version) VALUES (9);
