// The feature switches and the small texts of the Restaurant tab.

export interface FeatureSwitch {
  key: string;
  title: string;
  on: string;
  off: string;
  /** The toasts after switching it on and off. */
  turnedOn: string;
  turnedOff: string;
}

export const featureSwitches: readonly FeatureSwitch[] = [
  {
    key: 'kot_enabled',
    title: 'KOT system (kitchen tickets)',
    on: 'KOT, KOT & Print, auto KOT before billing, kitchen station printers, kitchen display, KOT colours on tables.',
    off: 'Simple billing: add items and print / settle the bill directly. No kitchen tickets or kitchen display.',
    turnedOn: 'KOT system turned on',
    turnedOff: 'KOT system turned off',
  },
  {
    key: 'captain_enabled',
    title: 'Captains & waiter phone app',
    on: 'Captain role, waiter phone app, assigning a captain to a table, captain name on tables, bills and reports.',
    off: 'Only cashiers and managers use Lumvaro. Captain logins and the waiter app are disabled.',
    turnedOn: 'Captain app turned on',
    turnedOff: 'Captain app turned off',
  },
  {
    key: 'gst_enabled',
    title: 'GST on bills',
    on: "CGST + SGST added on bills by each item's GST %, GSTIN printed, GST report and HSN codes.",
    off: 'Not registered for GST: no tax on bills, the bill prints as a cash memo, and GST fields and the GST report are hidden. Open bills are recalculated when they are next edited.',
    turnedOn: 'GST turned on',
    turnedOff: 'GST turned off',
  },
  {
    key: 'telemetry_enabled',
    title: 'Share crash reports & usage with Lumvaro',
    on: "Lumvaro gets error details when something goes wrong, daily counts (bills, KOTs) and your restaurant name and phone, so we can help fast. Never your customers' names or numbers, bill items or PINs.",
    off: 'Nothing is sent to Lumvaro on its own. Reporting a problem and remote support still work when you use them.',
    turnedOn: 'Sharing crash reports and usage with Lumvaro',
    turnedOff: 'Stopped sharing crash reports and usage',
  },
];

/** The example beside each way of numbering bills: the prefix typed, or "LM" when there is none. */
export function billNumberExample(prefix: string, yearly: boolean): string {
  const shown = prefix || 'LM';
  return yearly ? `${shown}26-27/00001` : `${shown}000123`;
}
