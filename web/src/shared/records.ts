// The program's records that are neither orders nor menu: printers, the
// restaurant network, and the rows of the back office.

/**
 * A row the page passes on or keeps without reading its fields (a back-office
 * list no screen shows yet): the screen that first reads one names its fields.
 */
export type Row = Readonly<Record<string, unknown>>;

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
