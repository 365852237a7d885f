// Every record the program sends or takes, as the page reads it: orders, menu
// and kitchen, printing, reports, the back office and the settings. Only
// types live here, so any module can name a record without importing code.

/** `list_audit` asked for a limit: the newest entries, how many more there are, and the entries of each action. */
export interface AuditPage {
  rows: AuditRow[];
  more: number;
  counts: Readonly<Record<string, number>>;
}

/** A row of `crud_list("printers")`: a kitchen station's network printer. */
export interface Printer {
  id: number;
  name: string;
  host: string;
  port: number;
  paperWidth: number | string;
}

/** Where the restaurant network serves the phones, when it does. */
export interface LanInfo {
  running?: boolean;
  ip?: string | null;
  port?: number | null;
  /** Why the service does not serve, when it does not. */
  error?: string | null;
  firewall?: boolean | null;
  /** The port another program holds, when that is why the service does not serve. */
  portInUse?: number | null;
}

/** The code that the addresses shown at the counter carry, which lets a new phone in while strangers crowd the network. */
export interface LanAdmission {
  code: string;
  /** How long it lets devices in from now: asking again does not lengthen it. */
  seconds: number;
}

export type ReservationStatus = 'booked' | 'seated' | 'cancelled' | 'no_show';

/** A row of `crud_list("reservations")`: a table booked for guests. */
export interface Reservation {
  id: number;
  customerName: string;
  /** Digits and "+" only. */
  phone: string;
  pax: number;
  /** Null: a table is given when the guests come. */
  tableId: number | null;
  /** Local "YYYY-MM-DD HH:MM". */
  reservedFor: string;
  note: string;
  status: ReservationStatus;
}

/** A raw material, as `list_stock` answers it. */
export interface StockItem {
  id: number;
  name: string;
  unit: string;
  /** Can fall below 0 when more was sold than was recorded. */
  qty: number;
  minQty: number;
  /** Paise per unit: the last purchase rate. */
  cost: number;
  low: number | boolean;
}

/** One line of a stock item's journal, newest first. */
export interface StockMove {
  id: number;
  stockItemId: number;
  /** Positive in, negative out. */
  qty: number;
  reason: string;
  refId: number | null;
  note: string;
  createdAt: string;
}

/** One ingredient of a menu item; a null size means every size. */
export interface RecipeLine {
  variantId: number | null;
  stockItemId: number;
  qty: number;
}

/** One line of a purchase as sent: the rate is paise per unit. */
export interface PurchaseLine {
  stockItemId: number;
  qty: number;
  rate: number;
}

/** A row of `list_purchases`. */
export interface Purchase {
  id: number;
  vendorId: number | null;
  billNo: string;
  date: string;
  total: number;
  paid: number;
  note: string;
  vendorName: string | null;
  due: number;
  items: string | null;
}

/** A row of `vendor_dues`: what was bought from a vendor and is still owed. */
export interface VendorDue {
  id: number;
  name: string;
  phone: string;
  bills: number;
  total: number;
  due: number;
}

/** A row of `crud_list("vendors")`. */
export interface Vendor {
  id: number;
  name: string;
  phone: string;
  gstin: string;
  address: string;
}

/** A row of `crud_list("stock_items")`. */
export interface StockRecord {
  id: number;
  name: string;
  unit: string;
  qty: number;
  minQty: number;
  cost: number;
}

/** A bill given on credit with something still to receive, as `list_dues` answers it. */
export interface Due {
  id: number;
  billNo: string | null;
  total: number;
  creditPaid: number;
  due: number;
  settledAt: string | null;
  customerId: number | null;
  customerName: string | null;
  customerPhone: string | null;
}

/** One of the customer's orders, newest first. */
export interface CustomerOrder {
  id: number;
  billNo: string | null;
  orderType: string;
  status: string;
  total: number;
  paymentMode: string | null;
  isCredit: number | boolean;
  creditPaid: number;
  createdAt: string;
}

/** One loyalty move: earned or added above 0, redeemed or removed below. */
export interface LoyaltyMove {
  id: number;
  points: number;
  kind: string;
  note: string;
  createdAt: string;
  billNo: string | null;
}

export type OrderType = 'dine_in' | 'takeaway' | 'delivery';
export type OrderStatus = 'running' | 'printed' | 'paid' | 'cancelled' | 'merged';

export interface Addon {
  name: string;
  /** Paise per unit. */
  price: number;
}

export interface OrderLine {
  id: number;
  itemId: number;
  name: string;
  variantId: number | null;
  variantName: string;
  price: number;
  addons: Addon[];
  taxRate: number;
  qty: number;
  kotQty: number;
  note: string;
}

export interface Payment {
  mode: string;
  amount: number;
}

export interface Order {
  id: number;
  orderType: OrderType;
  tableId: number | null;
  tableName: string | null;
  areaId?: number | null;
  areaName: string | null;
  status: OrderStatus;
  customerId?: number | null;
  customerName: string;
  customerPhone: string;
  customerAddress: string;
  pax: number;
  note: string;
  discountType: string;
  discountValue: number;
  couponCode: string;
  subtotal: number;
  discountAmount: number;
  serviceCharge: number;
  taxAmount: number;
  packingCharge: number;
  deliveryCharge: number;
  roundOff: number;
  total: number;
  tip: number;
  isNc: boolean;
  ncReason: string;
  isCredit: boolean;
  creditPaid?: number;
  waiterId: number | null;
  waiterName: string | null;
  userId?: number | null;
  billNo: string | null;
  paymentMode?: string | null;
  printCount: number;
  cancelReason: string;
  createdAt: string;
  billedAt: string | null;
  settledAt?: string | null;
  kotNos: string;
  loyaltyEarned: number;
  loyaltyBalance: number | null;
  items: OrderLine[];
  payments: Payment[];
  /** Raised by every change of what the order holds; a save names the one it was loaded at. */
  revision: number;
  /**
   * The bill was printed with its coupon and its dishes and discount have not
   * changed since: the coupon stays, whatever the offer asks by now.
   */
  couponOnPaper: boolean;
}

/** One line of `save_order`: a stored line keeps its id, a new one has none. */
export interface OrderInputLine extends Omit<OrderLine, 'id'> {
  id?: number;
}

/** What `save_order` takes: the order's own fields and all its lines; no id makes a new order. */
export interface OrderInput
  extends Pick<
    Order,
    | 'orderType'
    | 'tableId'
    | 'customerName'
    | 'customerPhone'
    | 'customerAddress'
    | 'pax'
    | 'note'
    | 'discountType'
    | 'discountValue'
    | 'couponCode'
    | 'packingCharge'
    | 'deliveryCharge'
    | 'tip'
    | 'waiterId'
  > {
  id?: number;
  userId: number | null;
  items: OrderInputLine[];
  /** The revision the order was loaded at; absent for a new order. */
  revision?: number;
}

/** A stored line and how many of it go to the new bill. */
export interface SplitLine {
  lineId: number;
  qty: number;
}

export interface OrderSummary {
  id: number;
  orderType: OrderType;
  tableId: number | null;
  tableName: string | null;
  status: OrderStatus;
  customerName: string;
  customerPhone: string;
  total: number;
  billNo: string | null;
  paymentMode: string | null;
  createdAt: string;
  itemCount: number;
  waiterName: string | null;
  isNc: boolean | number;
  isCredit: boolean | number;
}

export interface KotItem {
  name: string;
  /** Negative for a reduction sent to the kitchen. */
  qty: number;
  note: string;
  printerId: number | null;
}

export type KotStatus = 'new' | 'preparing' | 'ready' | 'served';

export interface Kot {
  id: number;
  kotNo: number;
  orderId: number;
  orderType: OrderType;
  tableName: string | null;
  waiterName: string | null;
  status: KotStatus;
  createdAt: string;
  items: KotItem[];
  /** The ticket a cancel wrote to take the order's dishes back: the kitchen is to make none of it, only see it. */
  cancelsOrder: boolean;
  /**
   * On the kitchen list: the numbers of the tickets its take-back lines came off, which already show what is
   * left; empty elsewhere, and for a take-back from before the program kept them.
   */
  takenBackFrom: number[];
  /**
   * On the kitchen list: the ticket shows nothing to make (a cancelled order's ticket, or one showing only dishes
   * taken back), so it is a notice, cleared once seen and no work; the header counts by the same rule. False elsewhere.
   */
  notice: boolean;
}

/** What a kitchen screen shows: the oldest open tickets, as many as a screen can show, and how many wait past them. */
export interface KitchenList {
  kots: Kot[];
  more: number;
}

/** A bill is read again before it is printed: its entry needs only what names it. */
export type BillRef = Pick<Order, 'id' | 'orderType' | 'tableName' | 'billNo' | 'status'>;

/**
 * Lines of a KOT a network printer may have printed part of, by their places on the KOT as sent, and how the printer
 * ended, by the program's cause: `printer_reset`, it took them whole and then dropped the connection;
 * `printer_took_part`, it took part of them before it stopped.
 */
export interface KotDoubt {
  unsure: number[];
  end: 'printer_reset' | 'printer_took_part';
}

/** A KOT or bill the bill printer did not take, as the program keeps it until it is printed or dismissed. */
export type StoredUnprintedEntry = {
  /** "kot:12" for KOT 12, "bill:34" for the bill of order 34. */
  key: string;
  /** "printer", "still", "changed", "closed", or "said" with the program's own sentence in `said`. */
  reason: string;
  said: string;
  /** A press in some counter window is printing it now. */
  printing: boolean;
  /** As claimed for a press: the claim the press's report names, so that it ends that press's hold and no other. */
  claim?: number;
  /**
   * A KOT an earlier print of which may have put part on the kitchen's paper (a printer that took part of it, or
   * took it and dropped the connection, or a window that never said how its print went).
   */
  mayBeOnPaper?: boolean;
} & (
  | {
      kind: 'kot';
      /**
       * The KOT with only its lines still to print; as claimed for a press,
       * only what the kitchen list shows of them now (what the standing bills
       * still hold, at their table).
       */
      kot: Kot;
      /** Where each of those lines stands on the KOT as it was sent. */
      lines: number[];
      /** As claimed for a press: the places of its CANCEL lines that may stop dishes that never printed. */
      mayStopUnprinted?: number[];
    }
  | { kind: 'bill'; order: BillRef }
);

/**
 * A KOT the program handed this window to print now (a phone's KOT it claimed, a KOT just sent, one never on
 * paper reprinted from Orders): what the kitchen's paper is to get of it, where its guests sit now.
 */
export interface ClaimedKot {
  /** The KOT with only the lines the kitchen's paper is to get, as many as the bills still want. */
  kot: Kot;
  /** Where each of those lines stands on the KOT as it was sent. */
  lines: number[];
  /** What the window's report of this print names: it ends this window's hold of the KOT, and no other's. */
  claim: number;
  /**
   * The places, among `lines`, of its CANCEL lines that stop dishes of a print that may not have reached the kitchen
   * (a printer took part of it, or took it and dropped the connection, or a window never said): those may never have
   * printed, and the ticket says so. None when there are none.
   */
  mayStopUnprinted?: number[];
}

/** Why nothing of a KOT is to print: the kitchen does not want it, or what it took back was never on its paper. */
export type UnwantedKot = 'served' | 'cleared' | 'old' | 'cancelled' | 'taken_back' | 'printed_with_change' | 'not_on_paper';

/** A KOT nothing of which is to print, and why. */
export interface UnwantedKotAnswer {
  kotNo: number;
  unwanted: UnwantedKot;
  /** For a take-back whose dishes were never on the kitchen's paper: the tickets it changed, printed late with the change. */
  changed?: number[];
  /** Likewise: the tickets it changed that still wait to print, without those dishes. */
  waiting?: number[];
}

/** What a press of Print on a KOT gets when nothing of it is to print: its entry is gone, and why. */
export interface StoredUnwantedKot extends UnwantedKotAnswer {
  key: string;
  kind: 'kot';
}

/**
 * What a press of Print on a KOT that may be on the kitchen's paper gets while a ticket taking dishes back from it
 * has a slip whose own fate is not known yet: nothing is printed or changed, and that ticket, `printFirst`, is to
 * print first.
 */
export interface StoredHeldOffKot {
  key: string;
  kind: 'kot';
  kotNo: number;
  printFirst: number;
}

/** Whether a KOT just sent prints now: null when not (a KOT printed by itself while the counter prints none). */
export type KotPrintClaim = ClaimedKot | UnwantedKotAnswer | null;

/** What the Orders screen's KOT button is to do with a ticket. */
export type KotReprint =
  /** Print again what it put on the kitchen's paper, marked as a reprint. */
  | { kind: 'paper'; kot: Kot }
  /** It waits in the alerts: their own press prints it. */
  | { kind: 'alerts'; key: string }
  /** It never reached paper: print this now, marked as printed late, and report how it went. */
  | ({ kind: 'claimed' } & ClaimedKot)
  | ({ kind: 'unwanted' } & UnwantedKotAnswer)
  /** Another counter window is printing it now. */
  | { kind: 'busy'; kotNo: number };

export interface StoredUnprinted {
  /** Oldest first. */
  entries: StoredUnprintedEntry[];
  /** How many gave way to newer ones in a full list since the cashier last dismissed the count. */
  overflow: number;
}

/** An order an upgrade could not tell the customer of, named to the owner until dismissed. */
export interface CustomerNotice {
  id: number;
  orderId: number;
  billNo: string | null;
  /** `customer`: whose order it is; `points`: whose points paid it. */
  reason: 'customer' | 'points';
  /** The customer it is filed under now first, then those it may be of. */
  customers: Array<{ id: number; name: string; phone: string }>;
}

export interface CustomerNotices {
  /** Oldest first. */
  entries: CustomerNotice[];
  /** How many more than the list holds. */
  more: number;
  /**
   * The mend itself waits for a later start, which could not keep its copy of the data first: for want of space
   * (`disk_full`) or for another reason (`no_copy`). Null once a start has mended.
   */
  mendWaits: 'disk_full' | 'no_copy' | null;
}

export interface Area {
  id: number;
  name: string;
  sort: number;
  markupType: string;
  markupValue: number;
}

/** A stored record, or a new one without its id (the program treats any id, even 0, as a row to update). */
export type NewOr<T extends { id: number }> = Omit<T, 'id'> & { id?: number };

export interface DiningTable {
  id: number;
  areaId: number;
  name: string;
  seats: number;
  sort: number;
}

export interface TableStatus {
  id: number;
  areaId: number;
  name: string;
  seats: number;
  orderId: number | null;
  status: OrderStatus | null;
  total: number;
  startedAt: string | null;
  pendingKot: boolean;
  orderCount: number;
  reservation: string | null;
  waiterName: string | null;
}

export interface Category {
  id: number;
  name: string;
  sort: number;
  active: boolean | number;
  printerId: number | null;
}

export interface Variant {
  id: number;
  name: string;
  price: number;
  sort: number;
  available: boolean | number;
}

export interface Item {
  id: number;
  categoryId: number | null;
  name: string;
  shortCode: string;
  price: number;
  taxRate: number;
  isVeg: boolean | number;
  available: boolean | number;
  sort: number;
  hsn: string;
  variants: Variant[];
  addonGroupIds: number[];
  isSpecial: boolean;
}

/** An item as saved: new sizes go without an id, since the program updates any size named by one. */
export type NewItem = NewOr<Omit<Item, 'variants'>> & { variants: NewOr<Variant>[] };

/** A row of `crud_list("addons")`. */
export interface AddonChoice {
  id: number;
  groupId: number;
  name: string;
  /** Paise; never marked up. */
  price: number;
  sort: number;
  available: boolean | number;
}

/** A row of `crud_list("addon_groups")`. */
export interface AddonGroupRow {
  id: number;
  name: string;
  minSelect: number | string | null;
  maxSelect: number | string | null;
}

/** A row of `crud_list("coupons")`. */
export interface Coupon {
  id: number;
  code: string;
  kind: string;
  value: number | string;
  minBill?: number | null;
  autoApply: number | boolean;
  startTime: string;
  endTime: string;
  days: string;
  validFrom: string;
  validTo: string;
  active: number | boolean;
}

export interface Customer {
  id: number;
  phone: string;
  name: string;
  address: string;
  notes: string;
  createdAt: string;
  visits: number;
  spent: number;
  lastVisit: string | null;
  due: number;
  points: number;
}

/** `list_customers` asked for a limit: the first customers and how many more match. */
export interface CustomerPage {
  rows: Customer[];
  more: number;
}

/** A 1-bit picture: rows of `width_bytes` bytes, top row first, leftmost pixel in the top bit, 1 = black. */
export interface RasterImage {
  width_bytes: number;
  height: number;
  /** Base64 of all rows. */
  data: string;
}

export interface PrintLine {
  text: string;
  bold: boolean;
  center: boolean;
  large: boolean;
  /** The printer draws a QR code of this text instead of printing the line's text. */
  qr?: string;
  /** The printer prints this picture instead of the line's text. */
  image?: RasterImage;
}

/** One row of a report list. */
export interface ReportRow {
  name: string;
  count: number;
  amount: number;
}

/** The sales of a period as the program reports them (paise and counts). */
export interface SalesReport {
  orders: number;
  subtotal: number;
  discount: number;
  serviceCharge: number;
  tax: number;
  charges: number;
  roundOff: number;
  total: number;
  tips: number;
  cancelledOrders: number;
  cancelledAmount: number;
  ncOrders: number;
  ncAmount: number;
  creditGiven: number;
  creditReceived: number;
  creditOutstanding: number;
  expenses: number;
  purchases: number;
  byPayment: ReportRow[];
  byType: ReportRow[];
  byCategory: ReportRow[];
  byItem: ReportRow[];
  byDay: ReportRow[];
  byHour: ReportRow[];
  byWaiter: ReportRow[];
  byCashier: ReportRow[];
  byTable: ReportRow[];
  byArea: ReportRow[];
  byExpense: ReportRow[];
  byTax: TaxRow[];
  byHsn: TaxRow[];
  /** The GST of the service charge, which the two lists above leave out. */
  serviceChargeTax: TaxRow;
}

export interface TaxRow {
  name: string;
  rate: number;
  taxable: number;
  tax: number;
}

export interface DayModeRow {
  mode: string;
  bills: number;
  amount: number;
}

export interface DayClose {
  id: number;
  businessDate: string;
  openingCash: number;
  expectedCash: number;
  countedCash: number;
  difference: number;
  totalSales: number;
  note: string;
  userId: number | null;
  closedAt: string;
  userName: string | null;
  /** The figures the close was counted against; null for a close stored without them. */
  figures: DayFigures | null;
}

/** The figures of a day a close is counted against, besides its sales. */
export interface DayFigures {
  bills: number;
  byMode: DayModeRow[];
  cashDueReceived: number;
  cashExpenses: number;
  cashIn: number;
  cashOut: number;
  cashSales: number;
}

/** The cash and sales of one settled day. */
export interface DaySummary extends DayFigures {
  date: string;
  totalSales: number;
  openOrders: number;
  lastCounted: number;
  closed: DayClose | null;
  /** The bills of the day settled after its latest close, and their sales; null while it has no close. */
  afterClose: { bills: number; totalSales: number } | null;
}

export type ImportMode = 'add' | 'update' | 'replace';

/** One row the program's `import_menu` reads. */
export interface ImportRow {
  category: string;
  item: string;
  size: string;
  price: number;
  isVeg: boolean;
  taxRate: number;
  shortCode: string;
  hsn: string;
}

export interface ImportResult {
  categoriesCreated: number;
  itemsCreated: number;
  itemsUpdated: number;
  itemsSkipped: number;
  itemsRemoved: number;
}

export type Role = 'owner' | 'manager' | 'cashier' | 'captain';

/**
 * One backup file, newest first in `list_backups`; after the files, one row
 * per backup folder that could not be read, with `unreadable` set.
 */
export interface BackupEntry {
  path: string;
  name: string;
  /** Bytes. */
  size: number;
  /** Unix seconds. */
  modified: number;
  /** Set on a folder that could not be read (`path` is the folder), never on a file. */
  unreadable?: true;
}

/** What a restore brought back. */
export interface Restored {
  /** The restored restaurant's name. */
  name: string;
  /** Values of a backup of an earlier version changed to fit Lumvaro's limits; the audit log lists each one. */
  changed: number;
}

export interface User {
  id: number;
  name: string;
  role: Role;
  active: boolean | number;
  permissions: string;
}

/**
 * What an approved action's command takes to write its audit entry with the
 * action: who acts, and the PIN of the staff member who approved, which the
 * program checks again (null when no approval was asked).
 */
export interface Approval {
  userId: number;
  approverPin: string | null;
}

/** An approval the approval box was always asked for: the PIN is there. */
export interface AskedApproval extends Approval {
  approverPin: string;
}

export interface AttendanceRow {
  id: number;
  userId: number;
  name: string;
  role: Role;
  checkIn: string;
  /** Null while on duty. */
  checkOut: string | null;
  /** Whole minutes to the check-out, or to now while on duty. */
  minutes: number;
}

/** The settings as `get_settings` answers them: every value a string. */
export type Settings = Readonly<Record<string, string>>;

/** A row of `list_audit`: the names are null when the staff member or the order is gone. */
export interface AuditRow {
  id: number;
  createdAt: string;
  action: string;
  orderId: number | null;
  billNo: string | null;
  amount: number;
  detail: string;
  userName: string | null;
  approvedByName: string | null;
}

/** A settled bill as `accounts_export` answers it; `pays` is a JSON object of mode to paise. */
export interface AccountsRow {
  id: number;
  day: string;
  billNo: string | null;
  orderType: string;
  customerName: string;
  customerPhone: string;
  subtotal: number;
  discountAmount: number;
  serviceCharge: number;
  packingCharge: number;
  deliveryCharge: number;
  taxAmount: number;
  roundOff: number;
  total: number;
  tip: number;
  isNc: number | boolean;
  isCredit: number | boolean;
  creditPaid: number;
  pays: string | null;
}

/** A row of `crud_list("customers")`. */
export interface CustomerRecord {
  id: number;
  phone: string;
  name: string;
  address: string;
  notes: string;
  createdAt: string;
}

/** A row of `crud_list("expenses")`. */
export interface Expense {
  id: number;
  date: string;
  category: string;
  amount: number;
  mode: string;
  note: string;
  userId: number | null;
}

/** A row of `crud_list("cash_moves")`: cash put into the drawer or taken out. */
export interface CashMove {
  id: number;
  date: string;
  kind: 'in' | 'out';
  amount: number;
  reason: string;
  note: string;
  userId: number | null;
  createdAt: string;
}

/** One area that `setup_tables` lays out: `count` tables named prefix and number. */
export interface TablesArea {
  name: string;
  prefix: string;
  count: number;
  seats: number;
}

/** One stored error report that `telemetry_take` hands over to be sent. */
export interface TelemetryRow {
  id: number;
  /** Sent on as it stands. */
  report: unknown;
}

/** The week's usage that `usage_report` answers, sent on as it stands. */
export interface UsageReport {
  days: unknown;
  snapshot: Readonly<Record<string, unknown>>;
}

/** The figures of the header's chips. */
export interface HeaderStatus {
  kotsNew: number;
  kotsPreparing: number;
  kotsReady: number;
  todaySales: number;
  todayBills: number;
  runningOrders: number;
  lastBackup: string;
  /** The alert of wrong PINs from the restaurant network is on, for any of the three below. */
  pinGuessing: boolean;
  /** Many wrong PINs from any devices. */
  manyWrongPins: boolean;
  /**
   * The staff members whose phones and screens sent enough wrong PINs to lock them out, or ten within a day: each by
   * number, since two may share a name, with the name the staff list has (or "#12" for one no longer on it).
   */
  pinGuessingStaff: Array<{ staffId: number; name: string }>;
  /** Wrong PINs sent with the Waiter app's QR code locked it out, or ten came within a day. */
  pinGuessingAdmission: boolean;
  /** Who the restaurant network makes wait now for their wrong PINs, which the counter may let in. */
  pinLockouts: PinLockout[];
}

/** A holder of wrong PINs that waits now: the QR code, every phone without a key, or a staff member's phones. */
export interface PinLockout {
  holder: 'codes' | 'keyless' | 'staff';
  /** The staff member whose phones and screens wait; null for the others. */
  staffId: number | null;
  /** Their name as the staff list has it; empty for the others. */
  name: string;
  /** How long they still wait. */
  seconds: number;
  /** When the wait ends: local "YYYY-MM-DD HH:MM:SS". */
  until: string;
  /** Of phones without a key: the single addresses that wait, while the others do not; 0 when all of them wait. */
  addresses: number;
  /**
   * Whether letting them in now ends the wait. False once they had all the wrong PINs a day allows: then nothing at the
   * counter ends it, and `seconds` and `until` are the wait until the oldest of those is a day old.
   */
  letIn: boolean;
}

/** One answer of `quick_search`. */
export interface SearchHit {
  kind: 'table' | 'bill' | 'customer' | 'item';
  id: number;
  title: string;
  subtitle: string;
}
