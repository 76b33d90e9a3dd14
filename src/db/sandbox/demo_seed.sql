-- The demonstration desk's data (docs/sandbox-desk.md), run by
-- `kestrel-sandbox create` in one transaction with the database login and the
-- desk users, whose password hashes are made in the code at that moment.

INSERT INTO enumerations (enumeration, value, description, sort_order) VALUES
  ('PROBLEM_CODE', 'HW01', 'Hardware failure', 1),
  ('PROBLEM_CODE', 'HW02', 'Peripheral fault', 2),
  ('PROBLEM_CODE', 'SW01', 'Application error', 3),
  ('PROBLEM_CODE', 'SW02', 'Operating system error', 4),
  ('PROBLEM_CODE', 'DB01', 'Database error', 5),
  ('PROBLEM_CODE', 'NW01', 'Network outage', 6),
  ('SEVERITY', '1', 'Critical: service down', 1),
  ('SEVERITY', '2', 'High: service degraded', 2),
  ('SEVERITY', '3', 'Medium: single user affected', 3),
  ('SEVERITY', '4', 'Low: workaround available', 4),
  ('SEVERITY', '5', 'Planning: no impact', 5),
  ('PROBLEM_TYPE', 'INCIDENT', 'Unplanned interruption', 1),
  ('PROBLEM_TYPE', 'PROBLEM', 'Root cause of incidents', 2),
  ('PROBLEM_TYPE', 'REQUEST', 'Service request', 3);

INSERT INTO not_supported_values (enumeration, value, reason) VALUES
  ('PROBLEM_CODE', 'NET01', 'Handled by the network operations desk'),
  ('PROBLEM_CODE', 'NET02', 'Handled by the network operations desk'),
  ('PROBLEM_CODE', 'SEC01', 'Security incidents go to the security team');

INSERT INTO customers (customer_id, name) VALUES
  ('CUST-1001', 'Harbourview Logistics'),
  ('CUST-1002', 'Meridian Health Partners'),
  ('CUST-1003', 'Alder & Finch Retail');

INSERT INTO objects (object_cid, object_id, name, customer_id, object_path) VALUES
  ('0001', 1, 'Web front end', 'CUST-1001', '/Harbourview/Production/Web/web-01'),
  ('0001', 2, 'Order database', 'CUST-1001', '/Harbourview/Production/Database/db-01'),
  ('0002', 100, 'Clinical records server', 'CUST-1002', '/Meridian/Datacentre-North/Records/rec-100'),
  ('0003', 7, 'Point of sale cluster', 'CUST-1003', '/AlderFinch/Stores/POS/pos-cluster-7'),
  -- A retired object: known to the desk, but with neither customer nor path.
  ('0009', 99, 'Retired mail relay', NULL, NULL);

INSERT INTO scim_items (object_cid, object_id, item, value) VALUES
  ('0001', 1, 'SYSTEM', 'WEBSHOP'),
  ('0001', 1, 'COMPONENT', 'HTTPD'),
  ('0001', 1, 'ITEM', 'web-01'),
  ('0001', 1, 'MODULE', 'TLS'),
  ('0001', 2, 'SYSTEM', 'ORDERS'),
  ('0001', 2, 'COMPONENT', 'DATABASE'),
  ('0002', 100, 'SYSTEM', 'RECORDS'),
  ('0003', 7, 'SYSTEM', 'POS'),
  -- The retired object's item has no value.
  ('0009', 99, 'SYSTEM', NULL);

INSERT INTO configuration (group_name, position, name, value, description) VALUES
  ('ZEM', 1, 'ZEM_SERVER', 'zem-app-01.example.net', 'Application server host'),
  ('ZEM', 2, 'ZEM_PORT', '7400', 'Application server port'),
  ('ZEM', 3, 'ZEM_TIMEOUT', '30', 'Seconds before a call is abandoned'),
  ('NOTIFICATION', 1, 'SMTP_HOST', 'mail.example.net', 'Outgoing mail relay'),
  ('NOTIFICATION', 2, 'FROM_ADDRESS', 'servicedesk@example.net', 'Sender of notices'),
  ('NOTIFICATION', 3, 'NOTIFY_ON_CLOSE', 'YES', 'Mail the requester on close'),
  ('ESCALATION', 1, 'LEVEL1_MINUTES', '30', 'First escalation after'),
  ('ESCALATION', 2, 'LEVEL2_MINUTES', '120', 'Second escalation after');

-- Dates are desk texts in local time; new tickets continue at PRB0000003.
INSERT INTO tickets (problem_id, object_cid, object_id, user_id, system, component, item, module,
                     severity, problem_code, description, problem_type, status, solution,
                     date_entered, date_updated, date_closed) VALUES
  ('PRB0000001', '0001', 1, 'jsmith', 'WEBSHOP', 'HTTPD', 'web-01', 'TLS',
   2, 'SW01', 'Certificate renewal failed on web-01', 'INCIDENT', 'Open', NULL,
   '2024-03-04 09:15:00', '2024-03-04 10:02:00', NULL),
  ('PRB0000002', '0001', 2, 'opsbot', 'ORDERS', 'DATABASE', 'db-01', 'STORAGE',
   3, 'HW01', 'Disk 3 of the order database reports read errors', 'INCIDENT', 'Closed',
   'Disk replaced and array rebuilt',
   '2024-02-19 22:40:00', '2024-02-20 07:30:00', '2024-02-20 07:30:00');
