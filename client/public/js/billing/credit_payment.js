// Crediting a card payment that went through. The proxy credits each payment
// once and refuses a second credit, so a credit whose answer was lost (no
// connection, a time-out, a broken answer, a server fault) is simply asked
// for again; the refusal of a repeat then means it went through before.

export const ALREADY_CREDITED = "payment_already_credited";
const ATTEMPTS = 3;

function transient(error) {
  return typeof error?.status !== "number" || error.status >= 500;
}

// `invoke(payload)` sends add_credits. `askedBefore` tells that an earlier
// attempt may already have gone through.
export async function creditPayment(
  invoke,
  { cents, paymentIntentId },
  { askedBefore = false, retryDelayMs = 300 } = {},
) {
  for (let attempt = 1; ; attempt++) {
    try {
      return await invoke({ amount_cents: cents, payment_intent_id: paymentIntentId });
    } catch (error) {
      if ((askedBefore || attempt > 1) && error?.code === ALREADY_CREDITED) return null;
      if (!transient(error) || attempt === ATTEMPTS) throw error;
      await new Promise((resolve) => setTimeout(resolve, retryDelayMs * attempt));
    }
  }
}
