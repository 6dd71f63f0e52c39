/*
 * Rounding to n decimals, angle between points about a centre, fit scaling.
 */
#pragma once

#include <QPointF>

double cround(double x, int n);
double findAngleBetweenVectors(QPointF* centre, QPointF* p1, QPointF* p2);
double calcFitScale(int width, int height, int boxWidth, int boxHeight, int& offsetX, int& offsetY);
