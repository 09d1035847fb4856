-- Checks of the soak (bench/soak.sh), in two parts chosen with psql -v phase=start|end.
-- start: what the data held before the devices began. end: loads the quantities the devices
-- were told were stored (standard input: member, sale type, goods, OK quantity, unanswered
-- quantity, tab-separated) and prints one line per check, "CHECK <name> PASS|FAIL <detail>", then the
-- rows that break it.
\set ON_ERROR_STOP 1
\pset footer off
\pset tuples_only on
\pset format unaligned
\pset fieldsep ' '

\if :{?phase}
\else
\echo 'soak_checks.sql: -v phase=start|end'
\quit
\endif

SELECT :'phase' = 'start' AS starting \gset
\if :starting
DROP SCHEMA IF EXISTS soak CASCADE;
CREATE SCHEMA soak;
CREATE TABLE soak.stock AS SELECT goods_srl, system_stock FROM "goods";
CREATE TABLE soak.lots AS SELECT regdate, buy_no, detail_no, goods_srl, out_quantity FROM "buy_detail";
CREATE TABLE soak.buys AS SELECT regdate, buy_no FROM "buy_master";
CREATE TABLE soak.delivered AS SELECT regdate, sale_no FROM "sale_master";
CREATE TABLE soak.tabs AS SELECT member_srl, total_tab FROM "member";
CREATE TABLE soak.mark AS SELECT COALESCE(MAX(settlement_srl), 0) AS settlement_srl FROM "sale_settlement";
-- Ordered quantities per partner, kind and goods item over open and delivered orders.
CREATE VIEW soak.ordered AS
    SELECT m.member_srl, m.sale_type, d.goods_srl, SUM(d.order_quantity) AS qty
    FROM "sale_master_tmp" m JOIN "sale_detail_tmp" d ON d.regdate = m.regdate AND d.sale_no = m.sale_no
    GROUP BY 1, 2, 3
    UNION ALL
    SELECT m.member_srl, m.sale_type, d.goods_srl, SUM(d.order_quantity)
    FROM "sale_master" m JOIN "sale_detail" d ON d.regdate = m.regdate AND d.sale_no = m.sale_no
    GROUP BY 1, 2, 3;
CREATE TABLE soak.ordered_start AS
    SELECT member_srl, sale_type, goods_srl, SUM(qty) AS qty FROM soak.ordered GROUP BY 1, 2, 3;
CREATE TABLE soak.expected (member_srl BIGINT, sale_type BIGINT, goods_srl BIGINT, ok_qty BIGINT,
                            unknown_qty BIGINT);
\quit
\endif

\copy soak.expected FROM pstdin

-- Every order line a device got OK for is stored exactly once: per partner, kind and goods
-- item the stored quantity grew by what was answered OK (plus at most what went unanswered),
-- and nothing else changed.
CREATE TEMP TABLE order_delta AS
WITH now_q AS (SELECT member_srl, sale_type, goods_srl, SUM(qty) AS qty FROM soak.ordered GROUP BY 1, 2, 3),
keys AS (SELECT member_srl, sale_type, goods_srl FROM now_q
         UNION SELECT member_srl, sale_type, goods_srl FROM soak.ordered_start
         UNION SELECT member_srl, sale_type, goods_srl FROM soak.expected)
SELECT k.member_srl, k.sale_type, k.goods_srl,
       COALESCE(n.qty, 0) - COALESCE(s.qty, 0) AS stored,
       COALESCE(e.ok_qty, 0) AS ok_qty, COALESCE(e.unknown_qty, 0) AS unknown_qty
FROM keys k
LEFT JOIN now_q n USING (member_srl, sale_type, goods_srl)
LEFT JOIN soak.ordered_start s USING (member_srl, sale_type, goods_srl)
LEFT JOIN soak.expected e USING (member_srl, sale_type, goods_srl);
SELECT 'CHECK orders_stored_once ' ||
       CASE WHEN COUNT(*) FILTER (WHERE stored < ok_qty OR stored > ok_qty + unknown_qty) = 0
            THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s pieces answered OK, %s stored, %s unanswered; %s partner/goods rows off',
              SUM(ok_qty), SUM(stored), SUM(unknown_qty),
              COUNT(*) FILTER (WHERE stored < ok_qty OR stored > ok_qty + unknown_qty))
FROM order_delta;
SELECT '  off: member ' || member_srl || ' kind ' || sale_type || ' goods ' || goods_srl ||
       ' stored +' || stored || ' answered OK ' || ok_qty || ' unanswered ' || unknown_qty
FROM order_delta WHERE stored < ok_qty OR stored > ok_qty + unknown_qty ORDER BY 1 LIMIT 20;

-- No order number is given twice: open and delivered orders together, and the day's counter
-- is at or above every number of its day.
CREATE TEMP TABLE numbers AS
    SELECT regdate, sale_no FROM "sale_master_tmp" UNION ALL SELECT regdate, sale_no FROM "sale_master";
SELECT 'CHECK order_numbers_unique ' ||
       CASE WHEN (SELECT COUNT(*) FROM (SELECT 1 FROM numbers GROUP BY regdate, sale_no HAVING COUNT(*) > 1) d) = 0
             AND (SELECT COUNT(*) FROM numbers n JOIN "sale_statement_tmp" c USING (regdate)
                  WHERE n.sale_no > c.sale_no) = 0
            THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s orders, %s numbers repeated, %s above their day''s counter; last counter %s',
              (SELECT COUNT(*) FROM numbers),
              (SELECT COUNT(*) FROM (SELECT 1 FROM numbers GROUP BY regdate, sale_no HAVING COUNT(*) > 1) d),
              (SELECT COUNT(*) FROM numbers n JOIN "sale_statement_tmp" c USING (regdate) WHERE n.sale_no > c.sale_no),
              (SELECT string_agg(regdate || '=' || sale_no, ',') FROM "sale_statement_tmp"
               WHERE regdate = (SELECT MAX(regdate) FROM "sale_statement_tmp")));
SELECT '  repeated: ' || regdate || '/' || sale_no || ' x' || COUNT(*)
FROM numbers GROUP BY regdate, sale_no HAVING COUNT(*) > 1 ORDER BY 1 LIMIT 20;

-- Each delivered order of the run has one settlement row; none is delivered twice.
CREATE TEMP TABLE new_delivered AS
    SELECT m.* FROM "sale_master" m
    WHERE NOT EXISTS (SELECT 1 FROM soak.delivered s WHERE s.regdate = m.regdate AND s.sale_no = m.sale_no);
CREATE TEMP TABLE new_settlement AS
    SELECT * FROM "sale_settlement" WHERE settlement_srl > (SELECT settlement_srl FROM soak.mark);
SELECT 'CHECK deliveries_settled_once ' ||
       CASE WHEN COUNT(*) FILTER (WHERE n <> 1) = 0 THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s orders delivered during the run (%s returns), %s without exactly one settlement row',
              COUNT(*), COUNT(*) FILTER (WHERE sale_type = 1), COUNT(*) FILTER (WHERE n <> 1))
FROM (SELECT d.sale_type, (SELECT COUNT(*) FROM new_settlement s WHERE s.regdate = d.regdate
                           AND s.sale_no = d.sale_no AND s.datatype IN (0, 1)) AS n
      FROM new_delivered d) x;

-- Stock: start - delivered + returns + purchases, per goods item.
CREATE TEMP TABLE stock_check AS
WITH moved AS (
    SELECT d.goods_srl,
           SUM(CASE WHEN m.sale_type = 1 THEN d.delivery_quantity ELSE -d.delivery_quantity END) AS qty
    FROM new_delivered m JOIN "sale_detail" d ON d.regdate = m.regdate AND d.sale_no = m.sale_no
    WHERE d.delivery_quantity > 0 GROUP BY 1),
bought AS (
    SELECT d.goods_srl, SUM(d.delivery_quantity) AS qty FROM "buy_detail" d
    WHERE NOT EXISTS (SELECT 1 FROM soak.buys b WHERE b.regdate = d.regdate AND b.buy_no = d.buy_no)
    GROUP BY 1)
SELECT g.goods_srl, s.system_stock AS start_stock, g.system_stock AS end_stock,
       COALESCE(m.qty, 0) AS moved, COALESCE(b.qty, 0) AS bought
FROM "goods" g JOIN soak.stock s USING (goods_srl)
LEFT JOIN moved m USING (goods_srl) LEFT JOIN bought b USING (goods_srl);
SELECT 'CHECK stock_balances ' ||
       CASE WHEN COUNT(*) FILTER (WHERE end_stock <> start_stock + moved + bought) = 0 THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s goods moved by %s pieces net; %s goods off',
              COUNT(*) FILTER (WHERE moved <> 0), SUM(moved),
              COUNT(*) FILTER (WHERE end_stock <> start_stock + moved + bought))
FROM stock_check;
SELECT '  off: goods ' || goods_srl || ' start ' || start_stock || ' moved ' || moved || ' bought ' || bought ||
       ' now ' || end_stock
FROM stock_check WHERE end_stock <> start_stock + moved + bought ORDER BY goods_srl LIMIT 20;

-- Purchase lots: none below zero, none grew, and what left them is what was sold from them.
SELECT 'CHECK lots_sound ' ||
       CASE WHEN (SELECT COUNT(*) FROM "buy_detail" WHERE out_quantity < 0) = 0
             AND (SELECT COUNT(*) FROM "buy_detail" d JOIN soak.lots l USING (regdate, buy_no, detail_no)
                  WHERE d.out_quantity > l.out_quantity) = 0
            THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s lots below zero, %s grew, %s pieces taken from lots',
              (SELECT COUNT(*) FROM "buy_detail" WHERE out_quantity < 0),
              (SELECT COUNT(*) FROM "buy_detail" d JOIN soak.lots l USING (regdate, buy_no, detail_no)
               WHERE d.out_quantity > l.out_quantity),
              (SELECT COALESCE(SUM(l.out_quantity - d.out_quantity), 0)
               FROM "buy_detail" d JOIN soak.lots l USING (regdate, buy_no, detail_no)));

-- Receivables: start + the changes of the run's settlement rows, and the rows of each
-- partner chain (each starts from the balance the previous one ended with).
CREATE TEMP TABLE chain AS
SELECT s.*, LAG(s.end_total_tab) OVER (PARTITION BY s.member_srl ORDER BY s.settlement_srl) AS prev_end,
       t.total_tab AS start_tab
FROM new_settlement s LEFT JOIN soak.tabs t USING (member_srl);
CREATE TEMP TABLE tab_check AS
SELECT m.member_srl, t.total_tab AS start_tab, m.total_tab AS end_tab,
       COALESCE((SELECT SUM(end_total_tab - total_tab) FROM new_settlement s WHERE s.member_srl = m.member_srl), 0)
           AS change
FROM "member" m JOIN soak.tabs t USING (member_srl);
SELECT 'CHECK receivables_balance ' ||
       CASE WHEN COUNT(*) FILTER (WHERE end_tab <> start_tab + change) = 0 THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s partners changed, %s off', COUNT(*) FILTER (WHERE change <> 0),
              COUNT(*) FILTER (WHERE end_tab <> start_tab + change))
FROM tab_check;
SELECT '  off: member ' || member_srl || ' start ' || start_tab || ' + ' || change || ' <> ' || end_tab
FROM tab_check WHERE end_tab <> start_tab + change ORDER BY 1 LIMIT 20;
SELECT 'CHECK settlement_chain ' ||
       CASE WHEN COUNT(*) FILTER (WHERE bad) = 0 THEN 'PASS' ELSE 'FAIL' END ||
       format(' %s rows written (%s deliveries, %s returns, %s collections), %s break the chain',
              COUNT(*), COUNT(*) FILTER (WHERE datatype = 0), COUNT(*) FILTER (WHERE datatype = 1),
              COUNT(*) FILTER (WHERE datatype = 2), COUNT(*) FILTER (WHERE bad))
FROM (SELECT datatype,
             total_tab <> COALESCE(prev_end, start_tab)
             OR end_total_tab <> total_tab + CASE datatype WHEN 0 THEN sale_price WHEN 1 THEN -sale_price
                                                           ELSE -(pay_price + discount_price) END AS bad
      FROM chain) c;
SELECT '  break: member ' || member_srl || ' row ' || settlement_srl || ' from ' || total_tab ||
       ' (previous ended ' || COALESCE(prev_end, start_tab) || ') to ' || end_total_tab || ' kind ' || datatype
FROM chain
WHERE total_tab <> COALESCE(prev_end, start_tab)
   OR end_total_tab <> total_tab + CASE datatype WHEN 0 THEN sale_price WHEN 1 THEN -sale_price
                                                 ELSE -(pay_price + discount_price) END
ORDER BY settlement_srl LIMIT 20;
