import { describe, expect, it } from 'vitest';
import { makeOrder, makeOrderLine } from '../../shared/fixtures';
import type { OrderSummary } from '../../shared/orders';
import { billedLines, detailActions, paidTotal, paymentLabel, searchOrders, totalRows, whoOf } from './orderList';

function row(over: Partial<OrderSummary>): OrderSummary {
  return {
    id: 1,
    orderType: 'dine_in',
    tableId: null,
    tableName: null,
    status: 'paid',
    customerName: '',
    customerPhone: '',
    total: 0,
    billNo: null,
    paymentMode: null,
    createdAt: '2025-01-10 19:00:00',
    itemCount: 1,
    waiterName: null,
    isNc: 0,
    isCredit: 0,
    ...over,
  };
}

const rows = [
  row({ id: 12, billNo: 'LM-0001', tableName: 'T4', total: 50000, status: 'paid' }),
  row({ id: 3, billNo: 'LM-0120', customerName: 'Asha Patil', total: 20000, status: 'paid' }),
  row({ id: 4, customerPhone: '98120 55555', total: 9900, status: 'running' }),
  row({ id: 5, billNo: 'LM-0003', customerName: 'ravi', total: 7000, status: 'cancelled' }),
  row({ id: 6, tableName: 'Garden 2', total: 3000, status: 'merged' }),
  row({ id: 7, billNo: 'LM-0004', total: 4000, status: 'printed' }),
];

describe('searchOrders', () => {
  it.each([
    ['12 finds the order number, bill numbers and phones holding it', ' 12 ', [12, 3, 4]],
    ['case does not matter', 'RAVI', [5]],
    ['a table name', 'garden', [6]],
    ['an empty query keeps every row', '   ', [12, 3, 4, 5, 6, 7]],
    ['nothing matches', 'zzz', []],
  ])('%s', (_, query, ids) => {
    expect(searchOrders(rows, query).map((r) => r.id)).toEqual(ids);
  });
});

describe('paidTotal', () => {
  it('adds only paid rows, whatever else is shown', () => {
    expect(paidTotal(rows)).toBe(70000);
    expect(paidTotal(rows.filter((r) => r.status !== 'paid'))).toBe(0);
  });
});

describe('row texts', () => {
  it.each([
    [{ isNc: 1, isCredit: 0, paymentMode: 'nc' }, 'NC'],
    [{ isNc: false, isCredit: true, paymentMode: 'credit' }, 'Credit'],
    [{ isNc: 0, isCredit: 0, paymentMode: 'upi' }, 'UPI'],
    [{ isNc: 0, isCredit: 0, paymentMode: 'part' }, 'Part'],
    [{ isNc: 0, isCredit: 0, paymentMode: null }, null],
  ] as const)('payment %j → %s', (fields, want) => {
    expect(paymentLabel(fields)).toBe(want);
  });

  it.each([
    [{ tableName: 'T1', customerName: 'Asha', customerPhone: '9' }, 'T1'],
    [{ tableName: null, customerName: 'Asha', customerPhone: '9' }, 'Asha'],
    [{ tableName: '', customerName: '', customerPhone: '98' }, '98'],
    [{ tableName: null, customerName: '', customerPhone: '' }, null],
  ])('who %j → %s', (fields, want) => {
    expect(whoOf(fields)).toBe(want);
  });
});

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
