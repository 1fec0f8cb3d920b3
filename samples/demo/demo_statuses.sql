-- The statuses already recorded for the demo house: the walls and the door follow the
-- template "Construction" (1 Planned, 2 Built, 3 Inspected); dates are "yyyy.MM.dd".
INSERT INTO statuses (grp, tpl, guid, type, name, st01_date, st01_oper, st02_date, st03_date) VALUES
  (1, 1, '1Xc1D8E6r9v8xWLp0Qz1a1', 'IfcWall', 'Wall north', '2026.01.10', 'A. Nowak', '2026.03.05', NULL),
  (1, 1, '1Xc1D8E6r9v8xWLp0Qz1a2', 'IfcWall', 'Wall east', '2026.02.01', 'A. Nowak', NULL, NULL),
  (1, 1, '1Xc1D8E6r9v8xWLp0Qz1a3', 'IfcWall', 'Wall south', '2026.01.01', NULL, NULL, '2027.01.01'),
  (1, 1, '1Xc1D8E6r9v8xWLp0Qz1a4', 'IfcWall', 'Wall west — gable', NULL, NULL, NULL, NULL),
  (2, 1, '0D00r0Entrance00000001', 'IfcDoor', 'Entrance door', '2026.04.20', NULL, '2026.06.30', '2026.09.15');
