// The rules of the order detail, apart from React.
import { orderClosed, unitPrice } from '../orders';
import type { Order, OrderLine } from '../records';

/** The lines a bill shows: those still ordered, with the unit price including add-ons. */
export function billedLines(order: Order): Array<{ line: OrderLine; rate: number; amount: number }> {
  return order.items
    .filter((line) => line.qty > 0)
    .map((line) => ({ line, rate: unitPrice(line), amount: unitPrice(line) * line.qty }));
}

/** The totals block: each charge only when it is not zero; the discount counts against the bill. */
export function totalRows(order: Order): Array<[string, number]> {
  const rows: Array<[string, number]> = [
    ['Sub Total', order.subtotal],
    ['Discount', -order.discountAmount],
    ['Service Charge', order.serviceCharge],
    ['GST', order.taxAmount],
    ['Packing', order.packingCharge],
    ['Delivery', order.deliveryCharge],
    ['Round Off', order.roundOff],
    ['Tip', order.tip],
  ];
  return rows.filter(([, amount]) => amount !== 0);
}

/** What the order detail offers for an order. */
export function detailActions(order: Order, canReprint: boolean) {
  const billed = !!order.billNo;
  return {
    openInBilling: !orderClosed(order),
    whatsapp: billed,
    reprint: billed && canReprint,
  };
}
