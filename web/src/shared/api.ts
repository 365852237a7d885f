// The page's command table: one wrapper per command of the program, named by
// the command's camelCase form. Each wrapper sends exactly the command's
// argument keys; a missing value goes as the key's default, or as null.
import { invoke } from './bridge';

export type Json = unknown;
export type Role = 'owner' | 'manager' | 'cashier' | 'captain';

export interface User {
  id: number;
  name: string;
  role: Role;
  active: boolean | number;
  permissions: string;
}

function call<T = Json>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const sent: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) sent[key] = value === undefined ? null : value;
  return invoke<T>(command, sent);
}

export const api = {
  // Settings
  getSettings: () => call<Record<string, string>>('get_settings'),
  saveSettings: (settings: Record<string, string>) => call<null>('save_settings', { settings }),

  // Menu and floor
  listAreas: () => call('list_areas'),
  listTables: () => call('list_tables'),
  tableStatus: () => call('table_status'),
  listCategories: () => call('list_categories'),
  listItems: () => call('list_items'),
  saveArea: (area: Json) => call('save_area', { area }),
  deleteArea: (id: number) => call('delete_area', { id }),
  saveTable: (table: Json) => call('save_table', { table }),
  deleteTable: (id: number) => call('delete_table', { id }),
  saveCategory: (category: Json) => call('save_category', { category }),
  deleteCategory: (id: number) => call('delete_category', { id }),
  saveItem: (item: Json) => call('save_item', { item }),
  deleteItem: (id: number) => call('delete_item', { id }),
  setSpecial: (itemId: number, on: boolean) => call('set_special', { itemId, on }),
  importMenu: (rows: Json, mode: string) => call('import_menu', { rows, mode }),
  setupTables: (areas: Json) => call('setup_tables', { areas }),
  clearMenu: () => call('clear_menu'),

  // Orders, bills, KOTs, customers
  getOrder: (id: number) => call('get_order', { id }),
  saveOrder: (input: Json) => call('save_order', { input }),
  sendKot: (orderId: number) => call('send_kot', { orderId }),
  printBill: (orderId: number) => call('print_bill', { orderId }),
  reprintBill: (orderId: number) => call('reprint_bill', { orderId }),
  settleOrder: (orderId: number, payments: Json, kind: string = 'paid', ncReason: string = '') =>
    call('settle_order', { orderId, payments, kind, ncReason }),
  cancelOrder: (orderId: number, reason: string) => call('cancel_order', { orderId, reason }),
  moveOrder: (orderId: number, tableId: number) => call('move_order', { orderId, tableId }),
  mergeOrders: (fromId: number, intoId: number) => call('merge_orders', { fromId, intoId }),
  splitOrder: (orderId: number, lines: Json) => call('split_order', { orderId, lines }),
  openOrders: () => call('open_orders'),
  runningOrders: () => call('running_orders'),
  kdsList: () => call('kds_list'),
  tableOrders: (tableId: number) => call('table_orders', { tableId }),
  listOrders: (from: string, to: string, status: string | null) => call('list_orders', { from, to, status }),
  listKots: (orderId: number) => call('list_kots', { orderId }),
  setKotStatus: (kotId: number, status: string) => call('set_kot_status', { kotId, status }),
  findCustomer: (phone: string) => call('find_customer', { phone }),
  listCustomers: (query: string) => call('list_customers', { query }),
  customerOrders: (customerId: number) => call('customer_orders', { customerId }),
  listDues: () => call('list_dues'),
  receiveDue: (orderId: number, mode: string, amount: number) => call('receive_due', { orderId, mode, amount }),
  adjustPoints: (customerId: number, points: number, note: string) =>
    call('adjust_points', { customerId, points, note }),
  loyaltyHistory: (customerId: number) => call('loyalty_history', { customerId }),

  // Printing
  listPrinters: () => call<string[]>('list_printers'),
  printerPing: (host: string, port: number) => call('printer_ping', { host, port }),
  printRaw: (printer: string, lines: Json, cut: boolean, openDrawer: boolean, checkStatus: boolean = true) =>
    call('print_raw', { printer, lines, cut, openDrawer, checkStatus }),
  printEscpos: (host: string, port: number, lines: Json, cut: boolean, openDrawer: boolean) =>
    call('print_escpos', { host, port, lines, cut, openDrawer }),
  saveBillImage: (png: Uint8Array, fileName: string) =>
    invoke<Json>('save_bill_image', {}, { body: png, headers: { 'x-file-name': fileName } }),

  // Restaurant network
  lanInfo: () => call('lan_info'),
  allowFirewall: () => call('allow_firewall'),

  // Back office
  login: (pin: string) => call<User>('login', { pin }),
  verifyApprover: (pin: string) => call<User>('verify_approver', { pin }),
  listUsers: () => call<User[]>('list_users'),
  saveUser: (user: Json, pin: string | null, editorId: number | null) => call('save_user', { user, pin, editorId }),
  logAudit: (
    action: string,
    orderId: number | null = null,
    amount: number = 0,
    detail: string = '',
    userId: number | null = null,
    approvedBy: number | null = null,
  ) => call('log_audit', { action, orderId, amount, detail, userId, approvedBy }),
  listAudit: (from: string, to: string) => call('list_audit', { from, to }),
  checkInOut: (userId: number) => call<string>('check_in_out', { userId }),
  listAttendance: (from: string, to: string) => call<AttendanceRow[]>('list_attendance', { from, to }),
  crudList: (table: string, from: string | null = null, to: string | null = null) =>
    call('crud_list', { table, from, to }),
  crudSave: (table: string, row: Json) => call('crud_save', { table, row }),
  crudDelete: (table: string, id: number) => call('crud_delete', { table, id }),
  daySummary: (date: string) => call('day_summary', { date }),
  closeDay: (
    date: string,
    openingCash: number,
    expectedCash: number,
    countedCash: number,
    totalSales: number,
    note: string,
    userId: number,
  ) => call('close_day', { date, openingCash, expectedCash, countedCash, totalSales, note, userId }),
  listDayCloses: () => call('list_day_closes'),
  listStock: () => call('list_stock'),
  recipeItemIds: () => call('recipe_item_ids'),
  vendorDues: () => call('vendor_dues'),
  headerStatus: () => call('header_status'),
  adjustStock: (stockItemId: number, qty: number, reason: string, note: string) =>
    call('adjust_stock', { stockItemId, qty, reason, note }),
  stockMoves: (stockItemId: number) => call('stock_moves', { stockItemId }),
  getRecipe: (itemId: number) => call('get_recipe', { itemId }),
  saveRecipe: (itemId: number, lines: Json) => call('save_recipe', { itemId, lines }),
  savePurchase: (vendorId: number, billNo: string, date: string, paid: number, note: string, lines: Json) =>
    call('save_purchase', { vendorId, billNo, date, paid, note, lines }),
  listPurchases: (from: string, to: string) => call('list_purchases', { from, to }),
  payPurchase: (purchaseId: number, amount: number) => call('pay_purchase', { purchaseId, amount }),
  salesReport: (from: string, to: string) => call('sales_report', { from, to }),
  accountsExport: (from: string, to: string) => call('accounts_export', { from, to }),
  saveExport: (fileName: string, content: string) => call('save_export', { fileName, content }),
  quickSearch: (query: string) => call('quick_search', { query }),

  // Backups
  backupDatabase: () => call('backup_database'),
  listBackups: () => call('list_backups'),
  restoreBackup: (path: string) => call('restore_backup', { path }),
};

export interface AttendanceRow {
  id: number;
  userId: number;
  checkIn: string;
  checkOut: string | null;
}
