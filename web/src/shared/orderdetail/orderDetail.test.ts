import { describe, expect, it } from 'vitest';
import { makeOrder, makeOrderLine } from '../fixtures';
import { billedLines, detailActions, totalRows } from './orderDetail';

describe('the order detail', () => {
  const order = makeOrder({
    subtotal: 46000,
    discountAmount: 4600,
    taxAmount: 2070,
    roundOff: 30,
    total: 43500,
    tip: 0,
    items: [
      makeOrderLine({ qty: 2, price: 18000, addons: [{ name: 'Cheese', price: 2000 }] }),
      makeOrderLine({ id: 2, name: 'Soup', qty: 0, price: 9000 }),
      makeOrderLine({ id: 3, name: 'Naan', qty: 1, price: 6000 }),
    ],
  });

  it('lists the lines still ordered at their price with add-ons', () => {
    expect(billedLines(order).map(({ line, rate, amount }) => [line.name, rate, amount])).toEqual([
      ['Paneer Tikka', 20000, 40000],
      ['Naan', 6000, 6000],
    ]);
  });

  it('shows each charge only when it is not zero, the discount as a minus', () => {
    expect(totalRows(order)).toEqual([
      ['Sub Total', 46000],
      ['Discount', -4600],
      ['GST', 2070],
      ['Round Off', 30],
    ]);
  });

  it.each([
    ['never billed', makeOrder({ status: 'running', billNo: null }), true, { openInBilling: true, whatsapp: false, reprint: false }],
    ['printed', makeOrder({ status: 'printed', billNo: 'LM-1' }), true, { openInBilling: true, whatsapp: true, reprint: true }],
    ['paid', makeOrder({ status: 'paid', billNo: 'LM-1' }), true, { openInBilling: false, whatsapp: true, reprint: true }],
    ['paid, reprint denied', makeOrder({ status: 'paid', billNo: 'LM-1' }), false, { openInBilling: false, whatsapp: true, reprint: false }],
    ['cancelled without a bill', makeOrder({ status: 'cancelled' }), true, { openInBilling: false, whatsapp: false, reprint: false }],
  ])('offers for an order %s', (_, o, canReprint, want) => {
    expect(detailActions(o, canReprint)).toEqual(want);
  });
});
