import { describe, expect, it } from 'vitest';
import { serverAddress, linkActiveText, pairingPayload, switchFailureText, switchSuccessText } from './pairing';

describe('pairing QR payload', () => {
  it.each([
    ['with the code', '192.168.1.15', 'QZ-AB2C-DE3F-GH4J', 'Mehta Kirana', '{"app":"Tarvenix Pro","ip":"192.168.1.15:8765","token":"QZ-AB2C-DE3F-GH4J","business":"Mehta Kirana"}'],
    ['without a code', '192.168.1.15', '', 'Mehta Kirana', '{"app":"Tarvenix Pro","ip":"192.168.1.15:8765","business":"Mehta Kirana"}'],
    ['before the address is known, no business name', 'Loading...', '', '', '{"app":"Tarvenix Pro","ip":"Loading...:8765","business":"My Business"}'],
    ['a name that needs escaping', '10.0.0.4', 'QZ-1', 'Shah "&" Sons', '{"app":"Tarvenix Pro","ip":"10.0.0.4:8765","token":"QZ-1","business":"Shah \\"&\\" Sons"}'],
  ])('%s', (_, ip, code, business, expected) => {
    expect(pairingPayload(ip, code, business)).toBe(expected);
  });
});

describe('main-counter addresses', () => {
  it('shows the loopback address while this PC has none', () => {
    expect(serverAddress('')).toBe('http://127.0.0.1:8765');
    expect(serverAddress('192.168.0.7')).toBe('http://192.168.0.7:8765');
    expect(serverAddress('192.168.0.7', 41234)).toBe('http://192.168.0.7:41234');
    expect(pairingPayload('192.168.0.7', '', 'Shop', 41234)).toBe('{"app":"Tarvenix Pro","ip":"192.168.0.7:41234","business":"Shop"}');
  });
});

describe('connection outcome lines', () => {
  it.each([
    [{ storeName: 'Mehta Kirana', usersCount: 3 }, 'Connection Active: "Mehta Kirana" (3 staff accounts)'],
    [{ storeName: '', usersCount: undefined }, 'Connection Active: "Main Counter" (0 staff accounts)'],
  ])('a working link: %j', (info, line) => {
    expect(linkActiveText(info)).toBe(line);
  });

  it('names the store after a test and each action its own fallback', () => {
    expect(switchSuccessText('ping', { storeName: 'Mehta' })).toBe('Ping OK! Store: "Mehta"');
    expect(switchSuccessText('connect', {})).toBe('Connected! Store: "Main Counter"');
    expect(switchFailureText('ping', 'Host PC returned HTTP 500.')).toBe('Host PC returned HTTP 500.');
    expect(switchFailureText('ping', '')).toBe('Connection failed. Please check IP, port (8765), and Pairing Token.');
    expect(switchFailureText('connect', undefined)).toBe('Connection failed. Check IP, port, and Pairing Token.');
  });
});
