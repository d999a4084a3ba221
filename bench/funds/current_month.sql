-- Brings the benchmark data set up to today: the last month of its history
-- (2024-12) becomes the current month, with a budget of its own copied from
-- that month, and six sinking funds. The number of transactions stays the same.
BEGIN;
INSERT INTO budgets (user_id, month, total_income, created_at, updated_at)
  VALUES (1, strftime('%Y-%m-01', 'now', 'localtime'), 250.0, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z');
INSERT INTO budget_categories (budget_id, category_group_id, name, emoji, planned_amount, created_at, updated_at)
  SELECT (SELECT MAX(id) FROM budgets), category_group_id, name, emoji, planned_amount, created_at, updated_at
  FROM budget_categories WHERE budget_id = (SELECT id FROM budgets WHERE month = '2024-12-01')
  ORDER BY id;
-- Category k of 2024-12 is category k of the current month: the new rows
-- follow the old ones in the same order.
UPDATE transactions
  SET date = strftime('%Y-%m-', 'now', 'localtime') || substr(date, 9, 2),
      budget_category_id = budget_category_id + 60
  WHERE date >= '2024-12-01' AND date < '2025-01-01' AND budget_category_id IS NOT NULL;
UPDATE transactions
  SET date = strftime('%Y-%m-', 'now', 'localtime') || substr(date, 9, 2)
  WHERE date >= '2024-12-01' AND date < '2025-01-01';
UPDATE transaction_splits
  SET budget_category_id = budget_category_id + 60
  WHERE budget_category_id IN (SELECT id FROM budget_categories WHERE budget_id = (SELECT id FROM budgets WHERE month = '2024-12-01'));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6)
INSERT INTO sinking_funds (user_id, name, goal_amount, current_amount, created_at, updated_at)
  SELECT 1, 'Fund ' || i, 1000.0 * i, 150.0 * i, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z' FROM n;
COMMIT;
