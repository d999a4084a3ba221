import { ApplicationModel } from "./application_model.js";

// A savings goal. The saved amount changes only through deposit and withdraw,
// each one statement computed inside the database from the stored amount, so
// a page never writes back a figure it read earlier.
export class SinkingFund extends ApplicationModel {
  static get tableName() {
    return "sinking_funds";
  }

  static all() {
    return this.exec("SELECT * FROM sinking_funds ORDER BY name");
  }

  static deposit(id, amount) {
    return this.run(
      "UPDATE sinking_funds SET current_amount = current_amount + ?, updated_at = ? WHERE id = ?",
      [amount, this.now(), id],
    );
  }

  static withdraw(id, amount) {
    return this.run(
      "UPDATE sinking_funds SET current_amount = MAX(0, current_amount - ?), updated_at = ? WHERE id = ?",
      [amount, this.now(), id],
    );
  }

  // Share of the goal saved so far, capped at 100; a goal of 0 or less is 0.
  // The quotient is cut to 12 significant digits, so that binary fractions
  // of cents (19.9 of 20 gives 99.49999999999999) neither round the shown
  // figure down nor keep a reached goal from counting as funded.
  static percent(fund) {
    const goal = Number(fund.goal_amount) || 0;
    if (goal <= 0) return 0;
    const share = ((Number(fund.current_amount) || 0) / goal) * 100;
    return Math.min(100, Number(share.toPrecision(12)));
  }

  static isFunded(fund) {
    return this.percent(fund) >= 100;
  }
}
