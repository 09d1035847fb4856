-- The key of the staff password digests leaves the database: it lives in a key file beside
-- each station's settings file, so a copy of the database (a backup) cannot test passwords
-- against the digests faster than against the salted hashes. The digests made with the old
-- key are dropped with it; each staff member's next login makes the digest anew.
DELETE FROM "Tsecret" WHERE secret_name = 'staff_password_digest_key';
UPDATE "officeman" SET man_password_digest = '';

INSERT INTO "schema_version" (version) VALUES (26);
