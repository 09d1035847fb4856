-- The shop's kind of business (업태) and line of business (종목) for the supplier box of
-- the transaction statement.
ALTER TABLE "Tshop_setup" ADD COLUMN shop_uptae TEXT NOT NULL DEFAULT '';
ALTER TABLE "Tshop_setup" ADD COLUMN shop_jongmok TEXT NOT NULL DEFAULT '';
-- Partner business numbers are kept as their ten digits; the dashes are only how they show.
UPDATE "member" SET user_income = REPLACE(user_income, '-', '') WHERE user_income LIKE '%-%';

INSERT INTO "schema_version" (version) VALUES (13);
