/* Store checkout links: each product's button sends the view to its hosted checkout page. */

/* ---- Configuration: one hosted checkout page per product (example addresses until the real pages are issued). ---- */
export const stripeProducts = [
  { name: "Orvane Pass", price: "£5.00", url: "https://buy.stripe.com/test_example_orvane_pass" },
  { name: "Quillmoth", price: "£4.98 / month", url: "https://buy.stripe.com/test_example_quillmoth_monthly" },
  { name: "1K Zorb Coins", price: "£2.50", url: "https://buy.stripe.com/test_example_zorb_coins_1k" },
  { name: "Large ZorbCoins Bundle", price: "£5.00", url: "https://buy.stripe.com/test_example_zorb_coins_large" },
];

export function buildCheckout() {
  const shop = document.getElementById("shop");
  if (!shop) return;

  const part = (tag, content, className) => {
    const node = document.createElement(tag);
    node.textContent = content;
    if (className) node.className = className;
    return node;
  };

  const grid = document.createElement("div");
  grid.className = "cards";
  for (const product of stripeProducts) {
    const card = document.createElement("article");
    const button = part("button", "SECURE CHECKOUT", "buy-checkout");
    button.dataset.checkout = product.url;
    card.append(part("span", "STRIPE", "tag"), part("h3", product.name), part("p", product.price), button);
    grid.append(card);
  }
  // Before the demo-storefront notice, so the products follow the premium block.
  shop.insertBefore(grid, shop.querySelector(".notice"));

  for (const button of grid.querySelectorAll("[data-checkout]")) {
    button.addEventListener("click", () => { location.href = button.dataset.checkout; });
  }
}
