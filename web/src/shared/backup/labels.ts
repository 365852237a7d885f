// How backups are labelled in the lists: sizes, dates and times, all in the
// Indian English format whatever the page's language, as the files are named.

const kMegabyte = 1024 * 1024;

/** Cloud list: whole kilobytes (at least 1) below a megabyte, else megabytes with one decimal. */
export function sizeLabel(bytes: number): string {
  if (bytes < kMegabyte) return `${Math.max(1, Math.round(bytes / 1024))} KB`;
  return `${(bytes / kMegabyte).toFixed(1)} MB`;
}

/** Backup files: always megabytes with one decimal. */
export function megabytesLabel(bytes: number): string {
  return `${(bytes / kMegabyte).toFixed(1)} MB`;
}

/** "YYYY-MM-DD" as that day's local midnight: "Mon, 14 Dec 2026"; the text itself when unreadable. */
export function dateLabel(date: string): string {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(date.trim());
  if (!match) return date;
  const day = new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return day.toLocaleDateString('en-IN', { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' });
}

/** A moment as local date and time; empty when unreadable. */
export function dateTimeLabel(when: Date | string | number): string {
  const date = when instanceof Date ? when : new Date(when);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString('en-IN');
}
