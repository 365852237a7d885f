// Cloud backups: a sealed copy of the database goes up to the online service,
// the list comes back, and a chosen date's copy comes down and is restored by
// the program. The program seals and opens the file; the page only carries it.
import { api } from '../api';
import { parseLocal } from '../dates';
import { accountKeyOf, cloudRequest } from '../service';
import { switchOn } from '../switches';
import type { Restored, Settings } from '../records';

export interface CloudBackupEntry {
  /** "YYYY-MM-DD": the service keeps one backup per date. */
  date: string;
  uploaded: string;
  size: number;
  outlet: string;
}

/** An automatic upload waits this long after the last one. */
export const kAutoBackupGapMs = 19_800_000;

/** Seals the data, sends it, and only then records the upload; answers the stored time. */
export async function uploadCloudBackup(settings: Settings): Promise<string> {
  const file = new Uint8Array(await api.cloudBackupFile());
  // Only the status counts: an accepted file with an empty or non-JSON answer is still uploaded.
  await cloudRequest(settings, '/api/backup/upload', file, false, 'bytes');
  return api.cloudBackupDone();
}

/** The account's backups, in the service's order. */
export async function listCloudBackups(settings: Settings): Promise<CloudBackupEntry[]> {
  const answer = await cloudRequest(settings, '/api/backup/list', '{}', true, 'json');
  return Array.isArray(answer) ? (answer as CloudBackupEntry[]) : [];
}

/** Brings back one date's backup; answers what the program restored. */
export async function restoreCloudBackup(settings: Settings, date: string): Promise<Restored> {
  const file = await cloudRequest(settings, '/api/backup/download', JSON.stringify({ date }), true, 'bytes');
  return api.cloudRestore(file);
}

/** Whether the automatic cycle should upload now. */
export function autoBackupDue(settings: Settings, now: number): boolean {
  if (settings.cloud_backup === '0' || !accountKeyOf(settings) || !switchOn(settings, 'setup_done')) return false;
  const last = parseLocal(settings.cloud_backup_last);
  return !last || now - last.getTime() >= kAutoBackupGapMs;
}

/** The automatic upload: settings read afresh, the rule above, then the upload. Failures go to the caller. */
export async function autoCloudBackup(now: () => number = Date.now): Promise<boolean> {
  const settings = await api.getSettings();
  if (!autoBackupDue(settings ?? {}, now())) return false;
  await uploadCloudBackup(settings);
  return true;
}
