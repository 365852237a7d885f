import { describe, expect, it } from 'vitest';
import { makeOrderSummary } from '../../shared/fixtures';
import { paidTotal, paymentLabel, searchOrders, whoOf } from './orderList';
import type { OrderSummary } from '../../shared/records';

function row(over: Partial<OrderSummary>): OrderSummary {
  return makeOrderSummary(over);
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
