// Choosing the lines of a new bill. The program moves stored lines by id, so
// the choice, made on the cart, is mapped onto the order as just saved.
import { unitPrice } from '../../shared/orders';
import type { CartLine } from './types';
import type { Order, OrderLine, SplitLine } from '../../shared/records';

export interface Chosen {
  key: string;
  qty: number;
}

/** Raised when a chosen line is not in the saved order; the cashier opens the split again. */
export const kSplitLineMissing = 'The bill changed meanwhile. Open Split bill again.';

const sameAddons = (a: CartLine, b: OrderLine) =>
  a.addons.length === b.addons.length && a.addons.every((addon, i) => addon.name === b.addons[i].name);

const sameLine = (a: CartLine, b: OrderLine) =>
  a.itemId === b.itemId &&
  (a.variantId ?? null) === (b.variantId ?? null) &&
  (a.note ?? '').trim() === (b.note ?? '').trim() &&
  sameAddons(a, b);

/** The units chosen of each line, never more than the line holds. */
function chosenUnits(chosen: readonly Chosen[], cart: readonly CartLine[]): Array<{ line: CartLine; qty: number }> {
  const picked: Array<{ line: CartLine; qty: number }> = [];
  for (const { key, qty } of chosen) {
    const line = cart.find((candidate) => candidate.key === key);
    const units = line ? Math.min(Math.floor(qty), line.qty) : 0;
    if (line && units > 0) picked.push({ line, qty: units });
  }
  return picked;
}

/**
 * A stored line keeps its id. A line added since the last save is found in
 * the saved order by item, variant, note and add-on names; each saved line
 * answers for one cart line only, and never for a line the cart already names
 * by id, so two look-alike lines cannot both land on the same stored one.
 */
export function splitLines(chosen: readonly Chosen[], cart: readonly CartLine[], saved: Order): SplitLine[] {
  const taken = new Set(cart.flatMap((line) => (line.id != null ? [line.id] : [])));
  const free = () => saved.items.filter((item) => item.qty > 0 && !taken.has(item.id));
  // Claim the saved lines for every new cart line in cart order, chosen or not, so a chosen line
  // never takes the stored twin of a line before it.
  const ids = new Map<string, number>();
  for (const line of cart) {
    if (line.id != null) {
      ids.set(line.key, line.id);
      continue;
    }
    const match = free().find((item) => sameLine(line, item));
    if (!match) continue;
    taken.add(match.id);
    ids.set(line.key, match.id);
  }
  return chosenUnits(chosen, cart).map(({ line, qty }) => {
    const lineId = ids.get(line.key);
    if (lineId === undefined) throw new Error(kSplitLineMissing);
    return { lineId, qty };
  });
}

/** Something chosen, and something left on this bill. */
export function splitAllowed(chosen: readonly Chosen[], cart: readonly CartLine[]): boolean {
  const picked = chosenUnits(chosen, cart).reduce((sum, { qty }) => sum + qty, 0);
  const all = cart.reduce((sum, line) => sum + line.qty, 0);
  return picked > 0 && picked < all;
}

/** Paise of the chosen units, add-ons included. */
export function splitAmount(chosen: readonly Chosen[], cart: readonly CartLine[]): number {
  return chosenUnits(chosen, cart).reduce((sum, { line, qty }) => sum + unitPrice(line) * qty, 0);
}
