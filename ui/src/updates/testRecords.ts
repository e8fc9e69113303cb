// Update-check records for the tests of this folder.
import type { UpdateManifest } from './manifest';

export const updateRecord = (extra: Partial<UpdateManifest> = {}): UpdateManifest => ({
  status: 'available',
  current_version: '1.0.1',
  latest_version: '1.2.0',
  update_url: 'https://downloads.vantorelli.example/Setup-1.2.0.exe',
  sha256: null,
  release_date: null,
  notes: null,
  fixes: [],
  mandatory: false,
  error_message: null,
  ...extra,
});
