-- Staff log in by password alone. A keyed digest of the password beside its salted hash
-- makes that one indexed look-up and at most one slow hash check, whatever the number of
-- staff. The key is the database's own (one row in "Tsecret").
ALTER TABLE "officeman" ADD COLUMN man_password_digest TEXT NOT NULL DEFAULT '';
CREATE INDEX ix_officeman_man_password_digest ON "officeman" (man_password_digest);

CREATE TABLE "Tsecret" (
    secret_name TEXT NOT NULL,
    secret_value TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (secret_name)
);

INSERT INTO "schema_version" (version) VALUES (2);
