// The card processor's card field: its script is loaded once per page, on
// first need, from the address the build settles on (the sandbox in
// development builds). Card details stay inside the processor's own frame.
import { cardScriptUrl } from "../outside_scripts.js";

export const CARD_FIELD_STYLE = {
  base: { fontFamily: "monospace", fontSize: "14px", color: "#000" },
  invalid: { color: "#dc2626" },
};

let loading = null;

export function loadCardScript(url = cardScriptUrl()) {
  if (typeof window.Stripe === "function") return Promise.resolve(window.Stripe);
  loading ??= new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = url;
    script.async = true;
    const fail = (message) => {
      script.remove();
      loading = null;
      reject(new Error(message));
    };
    script.addEventListener("load", () => {
      if (typeof window.Stripe === "function") resolve(window.Stripe);
      else fail("The card payment script did not set up card payments.");
    });
    script.addEventListener("error", () => fail("The card payment script could not be loaded."));
    document.head.append(script);
  });
  return loading;
}

// Creates the processor object and its card field, mounted on `selector`.
export async function mountCardField(publishableKey, selector) {
  const Stripe = await loadCardScript();
  const stripe = Stripe(publishableKey);
  const card = stripe.elements().create("card", { style: CARD_FIELD_STYLE });
  card.mount(selector);
  return { stripe, card };
}
