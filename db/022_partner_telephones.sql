-- A database upgraded while telephones had to be unique: they may repeat in stored data,
-- as the first version of 005 did not allow (the saves still refuse a new repeat).
DROP INDEX IF EXISTS ux_member_user_tel;

INSERT INTO "schema_version" (version) VALUES (22);
