// The page's command table: one wrapper per command of the program, named by
// the command's camelCase form. Each wrapper sends exactly the command's
// argument keys; a missing value goes as the key's default, or as null. Each
// declares what it sends and what the program answers, so no screen casts.
import { invoke } from './bridge';
import type {
  AccountsRow,
  AddonChoice,
  AddonGroupRow,
  Approval,
  AskedApproval,
  Area,
  AttendanceRow,
  AuditPage,
  BackupEntry,
  CashMove,
  ClaimedKot,
  Category,
  Coupon,
  Customer,
  CustomerOrder,
  CustomerPage,
  CustomerNotices,
  CustomerRecord,
  DayClose,
  DayFigures,
  DaySummary,
  DiningTable,
  Due,
  Expense,
  HeaderStatus,
  ImportMode,
  ImportResult,
  ImportRow,
  Item,
  KitchenList,
  Kot,
  KotDoubt,
  KotPrintClaim,
  KotReprint,
  KotStatus,
  LanAdmission,
  LanInfo,
  LoyaltyMove,
  NewItem,
  NewOr,
  Order,
  OrderInput,
  OrderSummary,
  Payment,
  PinLockout,
  Printer,
  PrintLine,
  Purchase,
  PurchaseLine,
  RecipeLine,
  Reservation,
  Restored,
  SalesReport,
  SearchHit,
  Settings,
  SplitLine,
  StockItem,
  StockMove,
  StockRecord,
  StoredHeldOffKot,
  StoredUnprinted,
  StoredUnprintedEntry,
  StoredUnwantedKot,
  TableStatus,
  TablesArea,
  TelemetryRow,
  UsageReport,
  User,
  Vendor,
  VendorDue,
} from './records';

/** The rows `crud_list` answers for each table of the back office's editor. */
export interface CrudRows {
  addon_groups: AddonGroupRow;
  addons: AddonChoice;
  coupons: Coupon;
  printers: Printer;
  customers: CustomerRecord;
  expenses: Expense;
  cash_moves: CashMove;
  reservations: Reservation;
  stock_items: StockRecord;
  vendors: Vendor;
}
export type CrudTable = keyof CrudRows;

function call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const sent: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(args)) sent[key] = value === undefined ? null : value;
  return invoke<T>(command, sent);
}

export const api = {
  // Settings, backups and diagnostics
  getSettings: () => call<Settings>('get_settings'),
  saveSettings: (settings: Record<string, string>) => call<null>('save_settings', { settings }),
  listBackups: () => call<BackupEntry[]>('list_backups'),
  restoreBackup: (path: string) => call<Restored>('restore_backup', { path }),
  /** Answers the path of the new backup file. */
  backupDatabase: () => call<string>('backup_database'),
  /** The full path of the folder backups go to: with the stored folder setting, or with `dir` when given. */
  backupFolder: (dir?: string) => call<string>('backup_folder', dir === undefined ? {} : { dir }),
  /** Answers the sealed backup's bytes. */
  cloudBackupFile: () => invoke<ArrayBuffer>('cloud_backup_file'),
  /** Answers the time it stored. */
  cloudBackupDone: () => call<string>('cloud_backup_done'),
  cloudRestore: (file: Uint8Array) => invoke<Restored>('cloud_restore', {}, { body: file }),
  supportDetails: () => call<string>('support_details'),
  telemetryRecord: (kind: string, message: string, stack: string, context: unknown) =>
    call<null>('telemetry_record', { kind, message, stack, context }),
  telemetryTake: (limit: number) => call<TelemetryRow[]>('telemetry_take', { limit }),
  telemetryAck: (ids: number[]) => call<null>('telemetry_ack', { ids }),
  usageReport: (days: number) => call<UsageReport>('usage_report', { days }),

  // Menu and floor
  listAreas: () => call<Area[]>('list_areas'),
  listTables: () => call<DiningTable[]>('list_tables'),
  tableStatus: () => call<TableStatus[]>('table_status'),
  listCategories: () => call<Category[]>('list_categories'),
  listItems: () => call<Item[]>('list_items'),
  saveArea: (area: NewOr<Area>) => call<null>('save_area', { area }),
  deleteArea: (id: number) => call<null>('delete_area', { id }),
  saveTable: (table: NewOr<DiningTable>) => call<null>('save_table', { table }),
  deleteTable: (id: number) => call<null>('delete_table', { id }),
  saveCategory: (category: NewOr<Category>) => call<null>('save_category', { category }),
  deleteCategory: (id: number) => call<null>('delete_category', { id }),
  saveItem: (item: NewItem) => call<null>('save_item', { item }),
  deleteItem: (id: number) => call<null>('delete_item', { id }),
  setSpecial: (itemId: number, on: boolean) => call<null>('set_special', { itemId, on }),
  importMenu: (rows: ImportRow[], mode: ImportMode) => call<ImportResult>('import_menu', { rows, mode }),
  /** Answers how many dining tables it made. */
  setupTables: (areas: TablesArea[]) => call<number>('setup_tables', { areas }),
  clearMenu: () => call<null>('clear_menu'),

  // Orders, bills, KOTs, customers
  getOrder: (id: number) => call<Order>('get_order', { id }),
  /** With an approval, the save is a manual discount the cashier applied: the program audits it as saved. */
  saveOrder: (input: OrderInput, approval: Approval | null = null) => call<Order>('save_order', { input, approval }),
  /** Answers null when nothing was waiting for the kitchen. */
  sendKot: (orderId: number) => call<Kot | null>('send_kot', { orderId }),
  printBill: (orderId: number) => call<Order>('print_bill', { orderId }),
  reprintBill: (orderId: number, approval: Approval | null = null) => call<Order>('reprint_bill', { orderId, approval }),
  settleOrder: (orderId: number, payments: Payment[], kind: string = 'paid', ncReason: string = '', approval: Approval | null = null) =>
    call<Order>('settle_order', { orderId, payments, kind, ncReason, approval }),
  /** Answers the KOT that takes the order's dishes back from the kitchen, or null when it had none. */
  cancelOrder: (orderId: number, reason: string, approval: Approval | null = null) =>
    call<Kot | null>('cancel_order', { orderId, reason, approval }),
  moveOrder: (orderId: number, tableId: number) => call<null>('move_order', { orderId, tableId }),
  mergeOrders: (fromId: number, intoId: number) => call<Order>('merge_orders', { fromId, intoId }),
  splitOrder: (orderId: number, lines: SplitLine[]) => call<Order>('split_order', { orderId, lines }),
  openOrders: () => call<OrderSummary[]>('open_orders'),
  runningOrders: () => call<OrderSummary[]>('running_orders'),
  kdsList: () => call<KitchenList>('kds_list'),
  tableOrders: (tableId: number) => call<OrderSummary[]>('table_orders', { tableId }),
  listOrders: (from: string, to: string, status: string | null) =>
    call<OrderSummary[]>('list_orders', { from, to, status }),
  listKots: (orderId: number) => call<Kot[]>('list_kots', { orderId }),
  setKotStatus: (kotId: number, status: KotStatus) => call<null>('set_kot_status', { kotId, status }),
  /** Answers null for a phone nobody has. */
  findCustomer: (phone: string) => call<Customer | null>('find_customer', { phone }),
  /** The first `limit` customers (at most 500) matching `query`, and how many more match. */
  listCustomers: (query: string, limit: number) => call<CustomerPage>('list_customers', { query, limit }),
  customerOrders: (customerId: number) => call<CustomerOrder[]>('customer_orders', { customerId }),
  listDues: () => call<Due[]>('list_dues'),
  receiveDue: (orderId: number, mode: string, amount: number) =>
    call<null>('receive_due', { orderId, mode, amount }),
  /** Answers the new balance. */
  adjustPoints: (customerId: number, points: number, note: string, approval: Approval | null = null) =>
    call<number>('adjust_points', { customerId, points, note, approval }),
  loyaltyHistory: (customerId: number) => call<LoyaltyMove[]>('loyalty_history', { customerId }),
  /** The orders the upgrade could not tell the customer of. */
  listCustomerNotices: () => call<CustomerNotices>('list_customer_notices'),
  dismissCustomerNotice: (id: number) => call<boolean>('dismiss_customer_notice', { id }),

  // Printing
  listPrinters: () => call<string[]>('list_printers'),
  printerPing: (host: string, port: number) => call<boolean>('printer_ping', { host, port }),
  printRaw: (printer: string, lines: PrintLine[], cut: boolean, openDrawer: boolean, checkStatus: boolean = true) =>
    call<null>('print_raw', { printer, lines, cut, openDrawer, checkStatus }),
  /** `name` is the printer's name as the owner set it up ("Kitchen"): the program's sentence for a printer it cannot reach names it. */
  printEscpos: (host: string, port: number, lines: PrintLine[], cut: boolean, openDrawer: boolean, name?: string) =>
    call<null>('print_escpos', { host, port, lines, cut, openDrawer, name }),
  /** Answers the path of the saved file. */
  saveBillImage: (png: Uint8Array, fileName: string) =>
    invoke<string>('save_bill_image', {}, { body: png, headers: { 'x-file-name': fileName } }),

  // The prints the bill printer did not take, kept by the program until printed or dismissed
  listUnprinted: () => call<StoredUnprinted>('list_unprinted'),
  /** A KOT's `lines` are the places, on the KOT as sent, of the lines still to print; null for all of them or a bill. */
  keepUnprinted: (key: string, lines: number[] | null) => call<null>('keep_unprinted', { key, lines }),
  /**
   * Answers the entry to print now; for a KOT nothing of which is still wanted, why (its entry is gone then);
   * null when another press is printing it or it is gone.
   */
  claimUnprinted: (key: string) => call<StoredUnprintedEntry | StoredUnwantedKot | StoredHeldOffKot | null>('claim_unprinted', { key }),
  /**
   * A press that did not print all of it, naming the `claim` its claim answered: the entry keeps what is left, and
   * `doubt`, what of a KOT's lines left a printer may have printed part of.
   */
  releaseUnprinted: (key: string, claim: number, lines: number[] | null, reason: string, said: string, doubt: KotDoubt | null = null) =>
    call<null>('release_unprinted', { key, claim, lines, reason, said, unsure: doubt?.unsure ?? null, end: doubt?.end ?? null }),
  /**
   * `printed`: the alerts' press put it on paper, naming its `claim`, or a bill was printed another way (no claim);
   * false when the cashier dismissed it (a KOT whose print may not have printed: the kitchen has it).
   */
  dropUnprinted: (key: string, printed = false, claim: number | null = null) =>
    call<null>('drop_unprinted', { key, printed, claim }),
  dismissUnprintedOverflow: () => call<null>('dismiss_unprinted_overflow'),

  // The KOTs waiters' phones sent, waiting for a counter window to print them
  /**
   * Holds the oldest phone KOT no other window holds for this window to print now, as the kitchen still wants
   * it (one it wants nothing of is passed over); null when none waits.
   */
  claimPhoneKot: () => call<ClaimedKot | null>('claim_phone_kot'),
  /**
   * Names the `claim` the claim answered. `unprinted`: null when the printer took the whole KOT, else the places of
   * the lines it did not take, which go to the alerts; `doubt`, those of them a printer may have printed part of.
   */
  releasePhoneKot: (kotId: number, claim: number, unprinted: number[] | null, doubt: KotDoubt | null = null) =>
    call<null>('release_phone_kot', { kotId, claim, unprinted, unsure: doubt?.unsure ?? null, end: doubt?.end ?? null }),

  // What of a KOT reaches the kitchen's paper: the program decides it from its record of what is there
  /**
   * Whether a KOT just sent (or a cancel's take-back) prints now, and what of it: `asked` when the cashier asked
   * for it printed; `auto` when it prints only if the counter prints KOTs by itself, by the settings as they are now.
   */
  claimKotPrint: (kotId: number, when: 'asked' | 'auto') => call<KotPrintClaim>('claim_kot_print', { kotId, when }),
  /**
   * After printing what `claimKotPrint` or `reprintKot` handed this window, naming the `claim` it came with: null
   * when the printer took all of it, else the places (on the KOT as sent) of the lines it did not take, which the
   * program keeps in the alerts; `doubt`, those of them a printer may have printed part of.
   */
  reportKotPrint: (kotId: number, claim: number, unprinted: number[] | null, doubt: KotDoubt | null = null) =>
    call<null>('report_kot_print', { kotId, claim, unprinted, unsure: doubt?.unsure ?? null, end: doubt?.end ?? null }),
  /** What the Orders screen's KOT button does with a ticket, by what of it reached the kitchen's paper. */
  reprintKot: (kotId: number) => call<KotReprint>('reprint_kot', { kotId }),

  // Restaurant network
  lanInfo: () => call<LanInfo>('lan_info'),
  /** The admission code of the moment, with the life it has left: a new one once it ends or strangers used it up. */
  lanAdmission: () => call<LanAdmission>('lan_admission'),
  allowFirewall: () => call<null>('allow_firewall'),
  /**
   * Lets a holder of wrong PINs in, approved by the PIN typed in the approval box at this window, which the program
   * checks with the command; `approval.userId` is who is signed in here.
   */
  letInDevices: (holder: PinLockout['holder'], staffId: number | null, approval: AskedApproval) =>
    call<null>('let_in_devices', { holder, staffId, approval }),

  // Back office
  login: (pin: string) => call<User>('login', { pin }),
  verifyApprover: (pin: string) => call<User>('verify_approver', { pin }),
  listUsers: () => call<User[]>('list_users'),
  saveUser: (user: Partial<User>, pin: string | null, editorId: number | null) =>
    call<null>('save_user', { user, pin, editorId }),
  logAudit: (
    action: string,
    orderId: number | null = null,
    amount: number = 0,
    detail: string = '',
    userId: number | null = null,
    approvedBy: number | null = null,
  ) => call<null>('log_audit', { action, orderId, amount, detail, userId, approvedBy }),
  /** The newest `limit` entries of the period, how many more there are and the count of each action. */
  listAudit: (from: string, to: string, limit: number) => call<AuditPage>('list_audit', { from, to, limit }),
  /** Answers "in" or "out". */
  checkInOut: (userId: number) => call<'in' | 'out'>('check_in_out', { userId }),
  listAttendance: (from: string, to: string) => call<AttendanceRow[]>('list_attendance', { from, to }),
  crudList: <Table extends CrudTable>(table: Table, from: string | null = null, to: string | null = null) =>
    call<CrudRows[Table][]>('crud_list', { table, from, to }),
  /** Answers the row's id. */
  crudSave: <Table extends CrudTable>(table: Table, row: Partial<CrudRows[Table]>) =>
    call<number>('crud_save', { table, row }),
  /** `userId` names who deleted an expense or a cash move in the audit log. */
  crudDelete: (table: CrudTable, id: number, userId: number | null = null) =>
    call<null>('crud_delete', { table, id, userId }),
  daySummary: (date: string) => call<DaySummary>('day_summary', { date }),
  closeDay: (
    date: string,
    openingCash: number,
    expectedCash: number,
    countedCash: number,
    totalSales: number,
    note: string,
    userId: number | null,
    figures: DayFigures,
  ) => call<null>('close_day', { date, openingCash, expectedCash, countedCash, totalSales, note, userId, figures }),
  listDayCloses: () => call<DayClose[]>('list_day_closes'),
  listStock: () => call<StockItem[]>('list_stock'),
  recipeItemIds: () => call<number[]>('recipe_item_ids'),
  vendorDues: () => call<VendorDue[]>('vendor_dues'),
  headerStatus: () => call<HeaderStatus>('header_status'),
  adjustStock: (stockItemId: number, qty: number, reason: string, note: string) =>
    call<null>('adjust_stock', { stockItemId, qty, reason, note }),
  stockMoves: (stockItemId: number) => call<StockMove[]>('stock_moves', { stockItemId }),
  getRecipe: (itemId: number) => call<RecipeLine[]>('get_recipe', { itemId }),
  saveRecipe: (itemId: number, lines: RecipeLine[]) => call<null>('save_recipe', { itemId, lines }),
  /** Answers the purchase's id. */
  savePurchase: (vendorId: number | null, billNo: string, date: string, paid: number, note: string, lines: PurchaseLine[]) =>
    call<number>('save_purchase', { vendorId, billNo, date, paid, note, lines }),
  listPurchases: (from: string, to: string) => call<Purchase[]>('list_purchases', { from, to }),
  payPurchase: (purchaseId: number, amount: number) => call<null>('pay_purchase', { purchaseId, amount }),
  salesReport: (from: string, to: string) => call<SalesReport>('sales_report', { from, to }),
  accountsExport: (from: string, to: string) => call<AccountsRow[]>('accounts_export', { from, to }),
  /** Answers the path of the written file. */
  saveExport: (fileName: string, content: string) => call<string>('save_export', { fileName, content }),
  quickSearch: (query: string) => call<SearchHit[]>('quick_search', { query }),
};
