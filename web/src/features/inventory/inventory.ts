// The rules of the inventory screen: stock levels and value, food cost and the
// drafts its dialogs edit. Quantities are reals; money is whole paise.
import { csvMoney } from '../../shared/csv';
import { roundHalfAway, toPaise } from '../../shared/money';
import type { Item, PurchaseLine, RecipeLine, StockItem, StockRecord, Vendor, VendorDue } from '../../shared/records';

export const units = ['kg', 'g', 'ltr', 'ml', 'pcs', 'dozen', 'packet', 'box'] as const;

/** Low when the quantity is not above the alert level: an empty item with no level is low too. */
export function isLow(item: Pick<StockItem, 'qty' | 'minQty'>): boolean {
  return item.qty <= item.minQty;
}

/**
 * What the stock on hand is worth. Stock sold beyond what was recorded is
 * below 0; it owes nothing back, so it counts as none.
 */
export function rowValue(item: Pick<StockItem, 'qty' | 'cost'>): number {
  return roundHalfAway(Math.max(0, item.qty) * item.cost);
}

/** The stock value card: the sum of the rows as shown. */
export function stockValue(items: readonly Pick<StockItem, 'qty' | 'cost'>[]): number {
  return items.reduce((sum, item) => sum + rowValue(item), 0);
}

/** A quantity rounded to three decimals, in its shortest form: 1.5, not 1.500. */
export function formatQty(qty: number): string {
  const rounded = roundHalfAway(qty * 1000) / 1000;
  return String(rounded === 0 ? 0 : rounded);
}

export const stockCsvHeader = ['Item', 'Unit', 'Qty', 'Min', 'Cost/unit', 'Value'];

/**
 * The stock list as a file: unlike the screen, a negative quantity gives a
 * negative value, so the books show the shortfall.
 */
export function stockCsvRows(items: readonly StockItem[]): string[][] {
  return items.map((item) => [
    item.name,
    item.unit,
    formatQty(item.qty),
    String(item.minQty),
    csvMoney(item.cost),
    csvMoney(roundHalfAway(item.qty * item.cost)),
  ]);
}

/** A typed number, or 0 when empty or unreadable. */
export function numberOf(text: string): number {
  const value = text.trim() === '' ? 0 : Number(text);
  return Number.isFinite(value) ? value : 0;
}

/** What the stock item dialog edits: numbers stay as typed until Save reads them. */
export interface StockDraft {
  name: string;
  unit: string;
  cost: string;
  minQty: string;
  opening: string;
}

export function stockDraft(item?: StockItem): StockDraft {
  return {
    name: item?.name ?? '',
    unit: item?.unit ?? 'kg',
    cost: item && item.cost !== 0 ? String(item.cost / 100) : '',
    minQty: item ? String(item.minQty) : '0',
    opening: '',
  };
}

/** The row to store, or null while the name is blank; the quantity is changed only through moves. */
export function stockToSave(draft: StockDraft, id: number | null): Partial<StockRecord> | null {
  const name = draft.name.trim();
  if (!name) return null;
  return { ...(id ? { id } : {}), name, unit: draft.unit, minQty: numberOf(draft.minQty), cost: toPaise(draft.cost) };
}

/** The cost of one plate of each size: a row per variant, or one for an item without sizes. */
export interface FoodCostRow {
  variantId: number | null;
  name: string | null;
  cost: number;
  price: number;
  /** Whole per cent of the price; 0 when the price is 0. */
  percent: number;
  /** Above 40 per cent of the price. */
  high: boolean;
}

export function foodCost(item: Pick<Item, 'price' | 'variants'>, lines: readonly RecipeLine[], stock: readonly Pick<StockItem, 'id' | 'cost'>[]): FoodCostRow[] {
  const costOf = new Map(stock.map((s) => [s.id, s.cost]));
  const row = (variantId: number | null, name: string | null, price: number): FoodCostRow => {
    const raw = lines
      .filter((line) => line.variantId === null || line.variantId === variantId)
      .reduce((sum, line) => sum + line.qty * (costOf.get(line.stockItemId) ?? 0), 0);
    const cost = roundHalfAway(raw);
    return {
      variantId,
      name,
      cost,
      price,
      percent: price > 0 ? Math.round((cost / price) * 100) : 0,
      high: price > 0 ? cost / price > 0.4 : cost > 0,
    };
  };
  const variants = item.variants ?? [];
  if (variants.length === 0) return [row(null, null, item.price)];
  return variants.map((variant) => row(variant.id, variant.name, variant.price));
}

/** The price a menu list shows: the cheapest size, or the item's own price. */
export function fromPrice(item: Pick<Item, 'price' | 'variants'>): number {
  const variants = item.variants ?? [];
  return variants.length === 0 ? item.price : Math.min(...variants.map((v) => v.price));
}

/** One line of the purchase dialog. */
export interface PurchaseDraftLine {
  key: number;
  stockItemId: number;
  qty: string;
  rate: string;
}

export function lineAmount(line: Pick<PurchaseDraftLine, 'qty' | 'rate'>): number {
  return roundHalfAway(numberOf(line.qty) * toPaise(line.rate));
}

export function purchaseTotal(lines: readonly Pick<PurchaseDraftLine, 'qty' | 'rate'>[]): number {
  return lines.reduce((sum, line) => sum + lineAmount(line), 0);
}

/** The rate a line starts at: the stock item's last cost, in rupees (empty when none). */
export function rateOf(stockItemId: number, stock: readonly Pick<StockItem, 'id' | 'cost'>[]): string {
  const cost = stock.find((s) => s.id === stockItemId)?.cost ?? 0;
  return cost ? String(cost / 100) : '';
}

export function purchaseLines(lines: readonly PurchaseDraftLine[]): PurchaseLine[] {
  return lines.map((line) => ({ stockItemId: line.stockItemId, qty: numberOf(line.qty), rate: toPaise(line.rate) }));
}

/** Paid now, never above the bill: more typed than the total is a fully paid bill. */
export function paidNow(paidText: string, total: number): number {
  return Math.max(0, Math.min(total, toPaise(paidText)));
}

/** What the vendor dialog edits; a stored vendor starts with every stored field. */
export function vendorDraft(row: VendorDue | undefined, stored: readonly Vendor[]): Vendor {
  const full = row ? stored.find((v) => v.id === row.id) : undefined;
  return {
    id: row?.id ?? 0,
    name: full?.name ?? row?.name ?? '',
    phone: full?.phone ?? row?.phone ?? '',
    gstin: full?.gstin ?? '',
    address: full?.address ?? '',
  };
}
