-- 10 groups, MONTHS months with 60 categories each, 10 accounts, COUNT transactions
-- with their splits, running from START to the end of 2024. dataSetSql of
-- bench/lib.mjs fills in the capital words.
BEGIN;
INSERT INTO plaid_items (user_id, access_token, item_id, institution_name, proxy_external_id, created_at, updated_at)
  VALUES (1, 'proxy', 'ext-bench', 'Bench Bank', 'ext-bench', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO accounts (plaid_item_id, plaid_account_id, name, official_name, mask, account_type, subtype, current_balance, available_balance, created_at, updated_at)
  SELECT 1, 'acc-' || i, 'Account ' || i, 'Account ' || i, printf('%04d', i), 'depository', 'checking', 1000.0 * i, 1000.0 * i, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z' FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10)
INSERT INTO category_groups (name, position, created_at, updated_at)
  SELECT 'Group ' || i, 0, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z' FROM n;
WITH RECURSIVE m(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM m WHERE i < MONTHS - 1)
INSERT INTO budgets (user_id, month, total_income, created_at, updated_at)
  SELECT 1, strftime('%Y-%m-01', 'START-01-01', '+' || i || ' months'), 0.0, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z' FROM m;
WITH RECURSIVE c(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM c WHERE j < 59)
INSERT INTO budget_categories (budget_id, category_group_id, name, emoji, planned_amount, created_at, updated_at)
  SELECT b.id, 1 + (c.j % 10), 'Category ' || printf('%02d', c.j), NULL, 50.0 + c.j * 10, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z'
  FROM budgets b CROSS JOIN c ORDER BY b.id, c.j;
WITH RECURSIVE t(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM t WHERE i < COUNT - 1),
rows AS (
  SELECT i,
    date('START-01-01', '+' || (i * DAYS / COUNT) || ' days') AS d,
    (i * 7919) % 100 AS kind
  FROM t)
INSERT INTO transactions (account_id, budget_category_id, plaid_transaction_id, name, merchant_name, amount, date, pending, is_income, untracked, deleted_at, created_at, updated_at)
  SELECT 1 + i % 10,
    CASE WHEN kind < 70 THEN ((CAST(substr(d, 1, 4) AS INTEGER) - START) * 12 + CAST(substr(d, 6, 2) AS INTEGER) - 1) * 60 + 1 + (i * 31) % 60 END,
    'bank-' || i,
    'PURCHASE ' || (i % 997),
    CASE WHEN i % 3 = 0 THEN 'Merchant ' || (i % 211) END,
    CASE WHEN kind BETWEEN 70 AND 74 THEN -(1000 + i % 500) ELSE round(((i * 104729) % 20000) / 100.0, 2) END,
    d,
    CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END,
    CASE WHEN kind BETWEEN 70 AND 74 THEN 1 ELSE 0 END,
    CASE WHEN kind BETWEEN 75 AND 77 THEN 1 ELSE 0 END,
    CASE WHEN kind BETWEEN 78 AND 79 THEN '2024-06-01T00:00:00.000Z' END,
    '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z'
  FROM rows;
-- One split transaction in two hundred, in two shares of its month's categories.
INSERT INTO transaction_splits (transaction_id, budget_category_id, amount, created_at, updated_at)
  SELECT t.id, (b.id - 1) * 60 + 1 + k.k * 7, abs(t.amount) / 2, t.created_at, t.created_at
  FROM transactions t JOIN budgets b ON substr(b.month, 1, 7) = substr(t.date, 1, 7)
  CROSS JOIN (SELECT 0 AS k UNION ALL SELECT 1) k
  WHERE t.id % 200 = 0 AND t.budget_category_id IS NULL AND t.is_income = 0;
COMMIT;
