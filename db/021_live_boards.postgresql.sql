-- Every workstation's order board and picking status board follow the open orders without
-- "Refresh": a change to an open order or to one of its lines, by this program, the device
-- hub or another system that writes these tables, names the order and the server process
-- of the writing connection ("regdate|sale_no|pid", so a station skips its own changes) on
-- the channel of the table's schema. The notification leaves with the writing transaction's
-- commit (and not at all on a rollback); repeats within one transaction arrive once.
-- Written to run again over itself (a database taken back to an older version).
CREATE OR REPLACE FUNCTION velmora_order_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        PERFORM pg_notify('velmora_order_' || TG_TABLE_SCHEMA, btrim(OLD.regdate) || '|' || OLD.sale_no || '|' || pg_backend_pid());
    END IF;
    IF TG_OP <> 'DELETE' THEN
        PERFORM pg_notify('velmora_order_' || TG_TABLE_SCHEMA, btrim(NEW.regdate) || '|' || NEW.sale_no || '|' || pg_backend_pid());
    END IF;
    RETURN NULL;
END
$$;

DROP TRIGGER IF EXISTS sale_master_tmp_notify ON "sale_master_tmp";
CREATE TRIGGER sale_master_tmp_notify AFTER INSERT OR UPDATE OR DELETE ON "sale_master_tmp"
    FOR EACH ROW EXECUTE FUNCTION velmora_order_changed();
DROP TRIGGER IF EXISTS sale_detail_tmp_notify ON "sale_detail_tmp";
CREATE TRIGGER sale_detail_tmp_notify AFTER INSERT OR UPDATE OR DELETE ON "sale_detail_tmp"
    FOR EACH ROW EXECUTE FUNCTION velmora_order_changed();
