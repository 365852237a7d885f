// One period of a small restaurant, used by every test of the reports.
import type { ReportRow, AuditRow, SalesReport, TaxRow } from '../../shared/records';

const rows = (...list: Array<[string, number, number]>): ReportRow[] => list.map(([name, count, amount]) => ({ name, count, amount }));
const taxRows = (...list: Array<[string, number, number, number]>): TaxRow[] =>
  list.map(([name, rate, taxable, tax]) => ({ name, rate, taxable, tax }));

export const salesReport: SalesReport = {
  orders: 3,
  subtotal: 100000,
  discount: 5000,
  serviceCharge: 2000,
  tax: 4753,
  charges: 3000,
  roundOff: -53,
  total: 104700,
  tips: 1500,
  cancelledOrders: 1,
  cancelledAmount: 20000,
  ncOrders: 1,
  ncAmount: 8000,
  creditGiven: 30000,
  creditReceived: 10000,
  creditOutstanding: 45000,
  expenses: 40000,
  purchases: 70000,
  byPayment: rows(['cash', 2, 60000], ['upi', 1, 44700]),
  byType: rows(['dine_in', 2, 80000], ['takeaway', 1, 24700]),
  byCategory: rows(['Main Course', 9, 70000], ['Drinks', 4, 34700]),
  byItem: rows(
    ['Paneer Tikka', 4, 40000],
    ['Dal Fry', 3, 15000],
    ['Lassi', 1, 6000],
    ['Roti', 9, 9000],
    ['Masala Chai', 1, 2000],
    ['Jeera Rice', 2, 12000],
    ['Gulab Jamun', 5, 10000],
    ['Chaas', 1, 3000],
    ['Papad', 2, 1000],
  ),
  byDay: rows(['2026-03-01', 2, 80000], ['2026-03-02', 1, 24700]),
  byHour: rows(['13', 1, 24700], ['20', 2, 80000]),
  byWaiter: rows(['Ravi', 2, 80000]),
  byCashier: rows(['Asha', 2, 60000], ['Manoj', 1, 44700]),
  byTable: rows(['T1', 1, 50000], ['T2', 1, 30000]),
  byArea: rows(['AC Hall', 2, 80000]),
  byExpense: rows(['Gas', 1, 25000], ['Vegetables', 2, 15000]),
  byTax: taxRows(['GST 5%', 5, 20020, 1001], ['GST 18%', 18, 20000, 3600], ['GST 12%', 12, 1267, 152]),
  byHsn: taxRows(['996331', 5, 20020, 1001]),
  serviceChargeTax: { name: 'Service charge', rate: 5, taxable: 2000, tax: 100 },
};

/** `list_audit` rows, newest first as the program lists them. */
export const auditRows: AuditRow[] = [
  { id: 7, createdAt: '2026-03-02 21:10:00', action: 'pay_out', orderId: null, billNo: null, amount: 50000, detail: 'Milk, 20 litres', userName: 'Asha', approvedByName: 'Asha' },
  { id: 6, createdAt: '2026-03-02 20:00:00', action: 'void_item', orderId: 41, billNo: null, amount: 12000, detail: '-2 Paneer Tikka', userName: 'Ravi', approvedByName: 'Meera' },
  { id: 5, createdAt: '2026-03-02 19:30:00', action: 'reprint', orderId: 40, billNo: 'LM-0040', amount: 0, detail: '-150', userName: 'Asha', approvedByName: null },
  { id: 4, createdAt: '2026-03-01 22:00:00', action: 'discount', orderId: 39, billNo: 'LM-0039', amount: 5000, detail: '', userName: 'Asha', approvedByName: 'Meera' },
  { id: 3, createdAt: '2026-03-01 21:00:00', action: 'price_fix', orderId: null, billNo: null, amount: 0, detail: '=1+1', userName: null, approvedByName: null },
];
