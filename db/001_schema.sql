-- Velmora schema, version 1. Portable SQL: the same text runs on SQLite and PostgreSQL.
-- Table names are quoted, so PostgreSQL keeps their case; money and quantities are BIGINT.

CREATE TABLE "sale_master_tmp" (
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    sale_no BIGINT NOT NULL DEFAULT 0,
    sale_name TEXT NOT NULL DEFAULT '',
    member_srl BIGINT NOT NULL DEFAULT 0,
    order_type BIGINT NOT NULL DEFAULT 0,
    sale_price BIGINT NOT NULL DEFAULT 0,
    discount_price BIGINT NOT NULL DEFAULT 0,
    delivery_price BIGINT NOT NULL DEFAULT 0,
    sale_type BIGINT NOT NULL DEFAULT 0,
    delivery_state BIGINT NOT NULL DEFAULT 0,
    delivery_no BIGINT NOT NULL DEFAULT 0,
    delivery_date TEXT NOT NULL DEFAULT '',
    delivery_time TEXT NOT NULL DEFAULT '',
    discount_check TEXT NOT NULL DEFAULT '',
    factory_type TEXT NOT NULL DEFAULT '',
    order_mansrl BIGINT NOT NULL DEFAULT 0,
    order_manname TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (regdate, sale_no)
);

CREATE TABLE "sale_detail_tmp" (
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    sale_no BIGINT NOT NULL DEFAULT 0,
    goods_srl BIGINT NOT NULL DEFAULT 0,
    ea_barcode TEXT NOT NULL DEFAULT '',
    goods_name TEXT NOT NULL DEFAULT '',
    standard_size TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT '',
    ball_in_ea BIGINT NOT NULL DEFAULT 0,
    box_in_ea BIGINT NOT NULL DEFAULT 0,
    order_quantity BIGINT NOT NULL DEFAULT 0,
    order_price BIGINT NOT NULL DEFAULT 0,
    delivery_quantity BIGINT NOT NULL DEFAULT 0,
    delivery_price BIGINT NOT NULL DEFAULT 0,
    delivery_state BIGINT NOT NULL DEFAULT 0,
    detail_no BIGINT NOT NULL DEFAULT 0,
    sale_type BIGINT NOT NULL DEFAULT 0,
    delivery_unit TEXT NOT NULL DEFAULT '',
    delivery_ea BIGINT NOT NULL DEFAULT 0,
    standard_price BIGINT NOT NULL DEFAULT 0,
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    man_name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (regdate, sale_no, goods_srl)
);

CREATE TABLE "sale_statement_tmp" (
    regdate TEXT NOT NULL DEFAULT '',
    sale_no BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (regdate)
);

CREATE TABLE "sale_master" (
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    sale_no BIGINT NOT NULL DEFAULT 0,
    sale_name TEXT NOT NULL DEFAULT '',
    member_srl BIGINT NOT NULL DEFAULT 0,
    order_type BIGINT NOT NULL DEFAULT 0,
    sale_price BIGINT NOT NULL DEFAULT 0,
    discount_price BIGINT NOT NULL DEFAULT 0,
    delivery_price BIGINT NOT NULL DEFAULT 0,
    sale_type BIGINT NOT NULL DEFAULT 0,
    delivery_state BIGINT NOT NULL DEFAULT 0,
    delivery_no BIGINT NOT NULL DEFAULT 0,
    delivery_date TEXT NOT NULL DEFAULT '',
    delivery_time TEXT NOT NULL DEFAULT '',
    discount_check TEXT NOT NULL DEFAULT '',
    factory_type TEXT NOT NULL DEFAULT '',
    order_mansrl BIGINT NOT NULL DEFAULT 0,
    order_manname TEXT NOT NULL DEFAULT '',
    delivery_mansrl BIGINT NOT NULL DEFAULT 0,
    delivery_manname TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (regdate, sale_no)
);

CREATE TABLE "sale_detail" (
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    sale_no BIGINT NOT NULL DEFAULT 0,
    goods_srl BIGINT NOT NULL DEFAULT 0,
    ea_barcode TEXT NOT NULL DEFAULT '',
    goods_name TEXT NOT NULL DEFAULT '',
    standard_size TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT '',
    ball_in_ea BIGINT NOT NULL DEFAULT 0,
    box_in_ea BIGINT NOT NULL DEFAULT 0,
    order_quantity BIGINT NOT NULL DEFAULT 0,
    order_price BIGINT NOT NULL DEFAULT 0,
    delivery_quantity BIGINT NOT NULL DEFAULT 0,
    delivery_price BIGINT NOT NULL DEFAULT 0,
    delivery_state BIGINT NOT NULL DEFAULT 0,
    detail_no BIGINT NOT NULL DEFAULT 0,
    sale_type BIGINT NOT NULL DEFAULT 0,
    delivery_unit TEXT NOT NULL DEFAULT '',
    delivery_ea BIGINT NOT NULL DEFAULT 0,
    standard_price BIGINT NOT NULL DEFAULT 0,
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    man_name TEXT NOT NULL DEFAULT '',
    purchase_price BIGINT NOT NULL DEFAULT 0,
    check_state BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (regdate, sale_no, goods_srl)
);

CREATE TABLE "buy_master" (
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    buy_no BIGINT NOT NULL DEFAULT 0,
    buy_name TEXT NOT NULL DEFAULT '',
    member_srl BIGINT NOT NULL DEFAULT 0,
    buy_price BIGINT NOT NULL DEFAULT 0,
    discount_price BIGINT NOT NULL DEFAULT 0,
    buy_type BIGINT NOT NULL DEFAULT 0,
    delivery_state BIGINT NOT NULL DEFAULT 0,
    delivery_date TEXT NOT NULL DEFAULT '',
    delivery_time TEXT NOT NULL DEFAULT '',
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    officeman_name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (regdate, buy_no)
);

CREATE TABLE "buy_detail" (
    regdate TEXT NOT NULL DEFAULT '',
    buy_no BIGINT NOT NULL DEFAULT 0,
    detail_no BIGINT NOT NULL DEFAULT 0,
    goods_srl BIGINT NOT NULL DEFAULT 0,
    goods_name TEXT NOT NULL DEFAULT '',
    standard_size TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT '',
    standard_price BIGINT NOT NULL DEFAULT 0,
    order_price BIGINT NOT NULL DEFAULT 0,
    order_quantity BIGINT NOT NULL DEFAULT 0,
    delivery_price BIGINT NOT NULL DEFAULT 0,
    delivery_quantity BIGINT NOT NULL DEFAULT 0,
    box_in_ea BIGINT NOT NULL DEFAULT 0,
    ball_in_ea BIGINT NOT NULL DEFAULT 0,
    out_quantity BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (regdate, buy_no, detail_no)
);

CREATE TABLE "sale_settlement" (
    settlement_srl BIGINT NOT NULL DEFAULT 0,
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    sale_no BIGINT NOT NULL DEFAULT 0,
    member_srl BIGINT NOT NULL DEFAULT 0,
    total_tab BIGINT NOT NULL DEFAULT 0,
    sale_price BIGINT NOT NULL DEFAULT 0,
    pay_price BIGINT NOT NULL DEFAULT 0,
    discount_price BIGINT NOT NULL DEFAULT 0,
    end_total_tab BIGINT NOT NULL DEFAULT 0,
    datatype BIGINT NOT NULL DEFAULT 0,
    save_regdate TEXT NOT NULL DEFAULT '',
    save_regtime TEXT NOT NULL DEFAULT '',
    note1 TEXT NOT NULL DEFAULT '',
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    officeman_name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (settlement_srl)
);

CREATE TABLE "buy_settlement" (
    settlement_srl BIGINT NOT NULL DEFAULT 0,
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    buy_no BIGINT NOT NULL DEFAULT 0,
    member_srl BIGINT NOT NULL DEFAULT 0,
    total_tab BIGINT NOT NULL DEFAULT 0,
    buy_price BIGINT NOT NULL DEFAULT 0,
    pay_price BIGINT NOT NULL DEFAULT 0,
    discount_price BIGINT NOT NULL DEFAULT 0,
    end_total_tab BIGINT NOT NULL DEFAULT 0,
    datatype BIGINT NOT NULL DEFAULT 0,
    save_regdate TEXT NOT NULL DEFAULT '',
    save_regtime TEXT NOT NULL DEFAULT '',
    note1 TEXT NOT NULL DEFAULT '',
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    officeman_name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (settlement_srl)
);

CREATE TABLE "last_factory" (
    member_srl BIGINT NOT NULL DEFAULT 0,
    goods_srl BIGINT NOT NULL DEFAULT 0,
    factory_price BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (member_srl, goods_srl)
);

CREATE TABLE "member" (
    member_srl BIGINT NOT NULL DEFAULT 0,
    user_id TEXT NOT NULL DEFAULT '',
    user_password TEXT NOT NULL DEFAULT '',
    email_address TEXT NOT NULL DEFAULT '',
    user_name TEXT NOT NULL DEFAULT '',
    user_tel TEXT NOT NULL DEFAULT '',
    user_hp TEXT NOT NULL DEFAULT '',
    allow_mailling TEXT NOT NULL DEFAULT '',
    allow_message TEXT NOT NULL DEFAULT '',
    user_company TEXT NOT NULL DEFAULT '',
    user_income TEXT NOT NULL DEFAULT '',
    user_zipcode TEXT NOT NULL DEFAULT '',
    user_sido TEXT NOT NULL DEFAULT '',
    user_gugun TEXT NOT NULL DEFAULT '',
    user_dong TEXT NOT NULL DEFAULT '',
    user_ri TEXT NOT NULL DEFAULT '',
    user_bunji TEXT NOT NULL DEFAULT '',
    user_apt TEXT NOT NULL DEFAULT '',
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    user_type BIGINT NOT NULL DEFAULT 0,
    user_allow TEXT NOT NULL DEFAULT '',
    user_level BIGINT NOT NULL DEFAULT 0,
    user_group BIGINT NOT NULL DEFAULT 0,
    factory_type TEXT NOT NULL DEFAULT '',
    monday_week BIGINT NOT NULL DEFAULT 0,
    tuesday_week BIGINT NOT NULL DEFAULT 0,
    wednesday_week BIGINT NOT NULL DEFAULT 0,
    thursday_week BIGINT NOT NULL DEFAULT 0,
    friday_week BIGINT NOT NULL DEFAULT 0,
    saturday_week BIGINT NOT NULL DEFAULT 0,
    sunday_week BIGINT NOT NULL DEFAULT 0,
    user_regtype BIGINT NOT NULL DEFAULT 0,
    user_id_tmp TEXT NOT NULL DEFAULT '',
    manager BIGINT NOT NULL DEFAULT 0,
    total_tab BIGINT NOT NULL DEFAULT 0,
    last_order_date TEXT NOT NULL DEFAULT '',
    last_pay_date TEXT NOT NULL DEFAULT '',
    last_pay_price BIGINT NOT NULL DEFAULT 0,
    discount_check TEXT NOT NULL DEFAULT '',
    total_discount BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (member_srl)
);

CREATE TABLE "member_group" (
    member_group_srl BIGINT NOT NULL DEFAULT 0,
    group_name TEXT NOT NULL DEFAULT '',
    group_type BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (member_group_srl)
);

CREATE TABLE "member_level" (
    member_level_srl BIGINT NOT NULL DEFAULT 0,
    name TEXT NOT NULL DEFAULT '',
    user_type BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (member_level_srl, user_type)
);

CREATE TABLE "menu_item_discount" (
    menu_srl BIGINT NOT NULL DEFAULT 0,
    menu_item_srl BIGINT NOT NULL DEFAULT 0,
    member_srl BIGINT NOT NULL DEFAULT 0,
    discount TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (member_srl, menu_item_srl)
);

CREATE TABLE "goods" (
    goods_srl BIGINT NOT NULL DEFAULT 0,
    menu_srl BIGINT NOT NULL DEFAULT 0,
    menu_item_srl BIGINT NOT NULL DEFAULT 0,
    goods_name TEXT NOT NULL DEFAULT '',
    maker_srl BIGINT NOT NULL DEFAULT 0,
    member_srl BIGINT NOT NULL DEFAULT 0,
    standard_size TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT '',
    ea_barcode TEXT NOT NULL DEFAULT '',
    ball_barcode TEXT NOT NULL DEFAULT '',
    ball_in_ea BIGINT NOT NULL DEFAULT 0,
    box_barcode TEXT NOT NULL DEFAULT '',
    box_in_ea BIGINT NOT NULL DEFAULT 0,
    system_stock BIGINT NOT NULL DEFAULT 0,
    regdate TEXT NOT NULL DEFAULT '',
    standard_price BIGINT NOT NULL DEFAULT 0,
    consumer_price BIGINT NOT NULL DEFAULT 0,
    purchase_price BIGINT NOT NULL DEFAULT 0,
    sale_stop TEXT NOT NULL DEFAULT '',
    vat_type TEXT NOT NULL DEFAULT '',
    delivery_unit TEXT NOT NULL DEFAULT '',
    delivery_ea BIGINT NOT NULL DEFAULT 0,
    rack_col TEXT NOT NULL DEFAULT '',
    rack_row TEXT NOT NULL DEFAULT '',
    type_new BIGINT NOT NULL DEFAULT 0,
    type_event BIGINT NOT NULL DEFAULT 0,
    last_purchase_price BIGINT NOT NULL DEFAULT 0,
    last_purchase_date TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (goods_srl)
);

CREATE TABLE "goods_price" (
    goods_srl BIGINT NOT NULL DEFAULT 0,
    company_price1 BIGINT NOT NULL DEFAULT 0,
    company_price2 BIGINT NOT NULL DEFAULT 0,
    company_price3 BIGINT NOT NULL DEFAULT 0,
    company_price4 BIGINT NOT NULL DEFAULT 0,
    company_price5 BIGINT NOT NULL DEFAULT 0,
    company_price6 BIGINT NOT NULL DEFAULT 0,
    company_price7 BIGINT NOT NULL DEFAULT 0,
    company_price8 BIGINT NOT NULL DEFAULT 0,
    company_price9 BIGINT NOT NULL DEFAULT 0,
    company_price10 BIGINT NOT NULL DEFAULT 0,
    consumer_price8 BIGINT NOT NULL DEFAULT 0,
    consumer_price9 BIGINT NOT NULL DEFAULT 0,
    consumer_price10 BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (goods_srl)
);

CREATE TABLE "menu" (
    menu_srl BIGINT NOT NULL DEFAULT 0,
    title TEXT NOT NULL DEFAULT '',
    orderlist BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (menu_srl)
);

CREATE TABLE "menu_item" (
    menu_item_srl BIGINT NOT NULL DEFAULT 0,
    menu_srl BIGINT NOT NULL DEFAULT 0,
    name TEXT NOT NULL DEFAULT '',
    orderlist BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (menu_item_srl)
);

CREATE TABLE "maker" (
    maker_srl BIGINT NOT NULL DEFAULT 0,
    name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (maker_srl)
);

CREATE TABLE "officeman" (
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    man_name TEXT NOT NULL DEFAULT '',
    man_password TEXT NOT NULL DEFAULT '',
    man_tel TEXT NOT NULL DEFAULT '',
    man_hp TEXT NOT NULL DEFAULT '',
    man_level BIGINT NOT NULL DEFAULT 0,
    man_position TEXT NOT NULL DEFAULT '',
    man_zipcode TEXT NOT NULL DEFAULT '',
    man_sido TEXT NOT NULL DEFAULT '',
    man_gugun TEXT NOT NULL DEFAULT '',
    man_dong TEXT NOT NULL DEFAULT '',
    man_ri TEXT NOT NULL DEFAULT '',
    man_bunji TEXT NOT NULL DEFAULT '',
    man_apt TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (officeman_srl)
);

CREATE TABLE "TLogin_Log" (
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    man_name TEXT NOT NULL DEFAULT '',
    login_type BIGINT NOT NULL DEFAULT 0,
    login_note TEXT NOT NULL DEFAULT '',
    login_ip TEXT NOT NULL DEFAULT ''
);

CREATE TABLE "Tsystem_log" (
    Tsystem_log_srl BIGINT NOT NULL DEFAULT 0,
    table_name TEXT NOT NULL DEFAULT '',
    table_regdate TEXT NOT NULL DEFAULT '',
    table_regtime TEXT NOT NULL DEFAULT '',
    table_srl BIGINT NOT NULL DEFAULT 0,
    regdate TEXT NOT NULL DEFAULT '',
    regtime TEXT NOT NULL DEFAULT '',
    job_gubun TEXT NOT NULL DEFAULT '',
    job_title TEXT NOT NULL DEFAULT '',
    job_note TEXT NOT NULL DEFAULT '',
    officeman_srl BIGINT NOT NULL DEFAULT 0,
    man_name TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (Tsystem_log_srl)
);

CREATE TABLE "Tsystem_setup" (
    setup_part TEXT NOT NULL DEFAULT '',
    setup_srl TEXT NOT NULL DEFAULT '',
    setup_key1 TEXT NOT NULL DEFAULT '',
    setup_key2 TEXT NOT NULL DEFAULT '',
    setup_key3 TEXT NOT NULL DEFAULT '',
    setup_key4 TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (setup_part, setup_srl)
);

CREATE TABLE "Tshop_setup" (
    shop_srl BIGINT NOT NULL DEFAULT 0,
    shop_name TEXT NOT NULL DEFAULT '',
    shop_ceo TEXT NOT NULL DEFAULT '',
    shop_bizno TEXT NOT NULL DEFAULT '',
    shop_tel TEXT NOT NULL DEFAULT '',
    shop_fax TEXT NOT NULL DEFAULT '',
    shop_zipcode TEXT NOT NULL DEFAULT '',
    shop_address TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (shop_srl)
);

CREATE TABLE "zipcode" (
    zipcode TEXT NOT NULL DEFAULT '',
    sido TEXT NOT NULL DEFAULT '',
    gugun TEXT NOT NULL DEFAULT '',
    dong TEXT NOT NULL DEFAULT '',
    ri TEXT NOT NULL DEFAULT '',
    bldg TEXT NOT NULL DEFAULT '',
    st_bunji TEXT NOT NULL DEFAULT '',
    ed_bunji TEXT NOT NULL DEFAULT ''
);

CREATE INDEX ix_sale_master_tmp_member_srl ON "sale_master_tmp" (member_srl);
CREATE INDEX ix_sale_master_tmp_delivery_state_regdate ON "sale_master_tmp" (delivery_state, regdate);
CREATE INDEX ix_sale_detail_tmp_goods_srl ON "sale_detail_tmp" (goods_srl);
CREATE INDEX ix_sale_master_member_srl_regdate ON "sale_master" (member_srl, regdate);
CREATE INDEX ix_sale_master_delivery_date ON "sale_master" (delivery_date);
CREATE INDEX ix_sale_detail_goods_srl_regdate ON "sale_detail" (goods_srl, regdate);
CREATE INDEX ix_buy_master_member_srl_regdate ON "buy_master" (member_srl, regdate);
CREATE INDEX ix_buy_detail_goods_srl_regdate_buy_no ON "buy_detail" (goods_srl, regdate, buy_no);
CREATE INDEX ix_sale_settlement_member_srl_regdate ON "sale_settlement" (member_srl, regdate);
CREATE INDEX ix_sale_settlement_regdate ON "sale_settlement" (regdate);
CREATE INDEX ix_buy_settlement_member_srl_regdate ON "buy_settlement" (member_srl, regdate);
CREATE INDEX ix_member_user_tel ON "member" (user_tel);
CREATE INDEX ix_member_user_hp ON "member" (user_hp);
CREATE INDEX ix_member_user_id ON "member" (user_id);
CREATE INDEX ix_member_user_company ON "member" (user_company);
CREATE INDEX ix_member_user_group_user_type ON "member" (user_group, user_type);
CREATE INDEX ix_goods_ea_barcode ON "goods" (ea_barcode);
CREATE INDEX ix_goods_box_barcode ON "goods" (box_barcode);
CREATE INDEX ix_goods_ball_barcode ON "goods" (ball_barcode);
CREATE INDEX ix_goods_menu_srl_menu_item_srl ON "goods" (menu_srl, menu_item_srl);
CREATE INDEX ix_goods_goods_name ON "goods" (goods_name);
CREATE INDEX ix_goods_maker_srl ON "goods" (maker_srl);
CREATE INDEX ix_menu_item_menu_srl ON "menu_item" (menu_srl);
CREATE INDEX ix_officeman_man_password ON "officeman" (man_password);
CREATE INDEX ix_tlogin_log_regdate_regtime ON "TLogin_Log" (regdate, regtime);
CREATE INDEX ix_tsystem_log_table_name_table_regdate_table_srl ON "Tsystem_log" (table_name, table_regdate, table_srl);
CREATE INDEX ix_zipcode_dong ON "zipcode" (dong);

CREATE TABLE "schema_version" (version BIGINT NOT NULL);
INSERT INTO "schema_version" (version) VALUES (1);
