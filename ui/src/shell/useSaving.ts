// A form's saving flag: a second submit while one runs is ignored, and the
// flag is cleared however the save ends.
import { useCallback, useRef, useState } from 'react';

export function useSaving(): [boolean, (save: () => Promise<void>) => Promise<void>] {
  const [saving, setSaving] = useState(false);
  const busy = useRef(false);
  const run = useCallback(async (save: () => Promise<void>) => {
    if (busy.current) return;
    busy.current = true;
    setSaving(true);
    try {
      await save();
    } finally {
      busy.current = false;
      setSaving(false);
    }
  }, []);
  return [saving, run];
}
