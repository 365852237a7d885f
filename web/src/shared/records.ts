// The program's records that are neither orders nor menu: printers, the
// restaurant network, and the rows of the back office.

/**
 * A row the page passes on or keeps without reading its fields (a back-office
 * list no screen shows yet): the screen that first reads one names its fields.
 */
export type Row = Readonly<Record<string, unknown>>;

/** `list_audit` asked for a limit: the newest entries, how many more there are, and the entries of each action. */
export interface AuditPage {
  rows: Row[];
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
