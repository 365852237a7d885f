import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { api } from './api';
import type { Settings } from './records';
import { switchOn } from './switches';

export interface SettingsStore {
  settings: Settings;
  loaded: boolean;
  reload: () => Promise<void>;
}

const SettingsContext = createContext<SettingsStore | null>(null);

/** Reads the settings once at start; screens call `reload` after their own saves. */
export function SettingsProvider({ children }: { children: ReactNode }) {
  const [settings, setSettings] = useState<Settings>({});
  const [loaded, setLoaded] = useState(false);
  const reload = useCallback(
    () =>
      api.getSettings().then((answer) => {
        setSettings(answer ?? {});
        setLoaded(true);
      }),
    [],
  );
  useEffect(() => {
    // A failed first read leaves the blank canvas: nothing could work without settings.
    reload().catch(() => {});
  }, [reload]);
  const value = useMemo(() => ({ settings, loaded, reload }), [settings, loaded, reload]);
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}

/**
 * The settings as stored now. A print goes by these, not by the copy this window read when it opened: another
 * counter window or the command bridge may have changed the printer, or switched KOT printing, since. An answer
 * that cannot be read leaves the window's own copy, `held`: a print never waits on it.
 */
export async function settingsNow(held: Settings): Promise<Settings> {
  try {
    return (await api.getSettings()) ?? held;
  } catch {
    return held;
  }
}

export function useSettings(): SettingsStore {
  const value = useContext(SettingsContext);
  if (!value) throw new Error('useSettings outside SettingsProvider');
  return value;
}

export interface Features {
  kot: boolean;
  captain: boolean;
  gst: boolean;
}

export function featuresOf(settings: Settings): Features {
  return {
    kot: switchOn(settings, 'kot_enabled'),
    captain: switchOn(settings, 'captain_enabled'),
    gst: switchOn(settings, 'gst_enabled'),
  };
}

export function useFeatures(): Features {
  const { settings } = useSettings();
  return useMemo(() => featuresOf(settings), [settings]);
}
