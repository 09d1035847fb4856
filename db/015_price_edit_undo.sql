-- The prices before the last bulk price edit, so that edit can be undone; beside each the
-- price the edit set, so an undo gives back only prices nobody changed since. One row per
-- goods item of the last edit; every edit replaces them, an undo removes them.
CREATE TABLE "price_edit_undo" (
    goods_srl BIGINT NOT NULL DEFAULT 0,
    had_price_row BIGINT NOT NULL DEFAULT 0,
    old_standard_price BIGINT NOT NULL DEFAULT 0,
    new_standard_price BIGINT NOT NULL DEFAULT 0,
    old_cp1 BIGINT NOT NULL DEFAULT 0, new_cp1 BIGINT NOT NULL DEFAULT 0,
    old_cp2 BIGINT NOT NULL DEFAULT 0, new_cp2 BIGINT NOT NULL DEFAULT 0,
    old_cp3 BIGINT NOT NULL DEFAULT 0, new_cp3 BIGINT NOT NULL DEFAULT 0,
    old_cp4 BIGINT NOT NULL DEFAULT 0, new_cp4 BIGINT NOT NULL DEFAULT 0,
    old_cp5 BIGINT NOT NULL DEFAULT 0, new_cp5 BIGINT NOT NULL DEFAULT 0,
    old_cp6 BIGINT NOT NULL DEFAULT 0, new_cp6 BIGINT NOT NULL DEFAULT 0,
    old_cp7 BIGINT NOT NULL DEFAULT 0, new_cp7 BIGINT NOT NULL DEFAULT 0,
    old_cp8 BIGINT NOT NULL DEFAULT 0, new_cp8 BIGINT NOT NULL DEFAULT 0,
    old_cp9 BIGINT NOT NULL DEFAULT 0, new_cp9 BIGINT NOT NULL DEFAULT 0,
    old_cp10 BIGINT NOT NULL DEFAULT 0, new_cp10 BIGINT NOT NULL DEFAULT 0,
    old_op8 BIGINT NOT NULL DEFAULT 0, new_op8 BIGINT NOT NULL DEFAULT 0,
    old_op9 BIGINT NOT NULL DEFAULT 0, new_op9 BIGINT NOT NULL DEFAULT 0,
    old_op10 BIGINT NOT NULL DEFAULT 0, new_op10 BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (goods_srl)
);

INSERT INTO "schema_version" (version) VALUES (15);
